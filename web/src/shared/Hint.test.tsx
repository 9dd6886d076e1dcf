// A preview hint entered from the keyboard: ArrowDown on its control opens it on its first
// button, the arrows move between its buttons, and Escape or Tab closes it with the focus back on
// the control. A preview without buttons is only shown.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Hint } from "./Hint";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;

const settle = async () => {
  for (let k = 0; k < 6; k++) await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
};
const key = async (init: KeyboardEventInit) => {
  await act(async () => {
    (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));
  });
  await settle();
};
const previewButtons = () => [...document.querySelectorAll<HTMLButtonElement>("[data-hint=preview] button")];
const marker = () => container.querySelector<HTMLButtonElement>("[data-marker]")!;

async function mount(preview: React.ReactNode) {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () =>
    root.render(
      <Hint preview text={preview}>
        <button type="button" data-marker="">
          2
        </button>
      </Hint>,
    ),
  );
  await act(async () => marker().focus());
  await settle();
}

beforeEach(() => document.body.replaceChildren());
afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
});

describe("a preview hint from the keyboard", () => {
  const notes = (
    <ul>
      <li><button type="button">Rest</button></li>
      <li><button type="button">Work</button></li>
      <li><button type="button">Seventh</button></li>
    </ul>
  );

  it.each(["Escape", "Tab"])("is entered with ArrowDown, moved in with the arrows, and left with %s", async (leaving) => {
    await mount(notes);
    await key({ key: "ArrowDown" });
    expect(previewButtons().map((button) => button.textContent)).toEqual(["Rest", "Work", "Seventh"]);
    expect(document.activeElement).toBe(previewButtons()[0]);
    await key({ key: "ArrowDown" });
    expect(document.activeElement).toBe(previewButtons()[1]);
    await key({ key: "End" });
    expect(document.activeElement).toBe(previewButtons()[2]);
    await key({ key: "ArrowDown" });
    expect(document.activeElement).toBe(previewButtons()[2]);
    await key({ key: "Home" });
    expect(document.activeElement).toBe(previewButtons()[0]);
    await key({ key: leaving });
    expect(previewButtons()).toEqual([]);
    expect(document.activeElement).toBe(marker());
    // Entered again, it opens on its first button once more.
    await key({ key: "ArrowDown" });
    expect(document.activeElement).toBe(previewButtons()[0]);
  });

  it("shows a preview without buttons and keeps the focus on its control", async () => {
    await mount(<span data-footnote-preview="">Or, hosts.</span>);
    await key({ key: "ArrowDown" });
    expect(document.querySelector("[data-footnote-preview]")?.textContent).toBe("Or, hosts.");
    expect(document.activeElement).toBe(marker());
    await key({ key: "Escape" });
    expect(document.querySelector("[data-footnote-preview]")).toBeNull();
    expect(document.activeElement).toBe(marker());
  });
});
