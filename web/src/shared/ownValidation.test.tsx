// A required field left empty is reported in the interface's language, not by the web view's own
// bubble, in the main window with the bridge stubbed.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountApp, type MountedApp } from "../test/mountApp";

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
  localStorage.setItem("eluvora-app-preferences", JSON.stringify({ setupComplete: true, uiLanguage: "am" }));
});
afterEach(async () => {
  await app.unmount();
  vi.unstubAllGlobals();
  document.querySelector("[data-test-form]")?.remove();
});

/** A form of the page with two required fields; returns them. */
function form(first: string, second: string) {
  const element = document.createElement("form");
  element.setAttribute("data-test-form", "");
  element.innerHTML = `<label>${first}<input required></label><label>${second}<input required></label><textarea></textarea>`;
  document.body.append(element);
  return [...element.querySelectorAll("input")];
}

/** Fires the invalid event the web view fires on each empty required field of a refused submit. */
async function refuseSubmit(fields: HTMLInputElement[]): Promise<boolean[]> {
  const prevented: boolean[] = [];
  await act(async () => {
    for (const field of fields) {
      const event = new Event("invalid", { cancelable: true });
      field.dispatchEvent(event);
      prevented.push(event.defaultPrevented);
    }
  });
  await app.settle();
  return prevented;
}

describe("required fields", () => {
  it("replace the web view's bubble with one notification in Amharic that names the first empty field", async () => {
    app = await mountApp("#/home", {});
    const fields = form("የዕቅድ ስም", "ምንጭ");
    expect(await refuseSubmit(fields)).toEqual([true, true]);
    expect(document.activeElement).toBe(fields[0]);
    expect(document.body.textContent).toContain("የዕቅድ ስም ይሙሉ።");
    expect(document.body.textContent).not.toContain("ምንጭ ይሙሉ።");
  });

  it("leave other checks to the web view", async () => {
    app = await mountApp("#/home", {});
    const [field] = form("ኢሜይል", "ሌላ");
    field.value = "filled";
    expect(await refuseSubmit([field])).toEqual([false]);
  });
});
