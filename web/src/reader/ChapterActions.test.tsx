// The reader's bottom controls: their hints are the interface's own (no title tooltips) and a
// press closes the hint instead of leaving the next state's text on screen.
import { act, createRef } from "react";
import { createRoot, type Root } from "react-dom/client";
import { Tooltip } from "@base-ui/react/tooltip";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { defaultAppPreferences } from "../preferences/appPreferences";
import { ChapterActions } from "./ChapterActions";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLElement;

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});
afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  vi.useRealTimers();
});

async function render(studyMode: boolean, onMode: () => void) {
  await act(async () =>
    root.render(
      <AppPreferencesProvider initial={defaultAppPreferences}>
        <Tooltip.Provider delay={0}>
          <ChapterActions
            studyMode={studyMode}
            pane={false}
            chapterShown
            focus
            onFocusChange={() => {}}
            findToggle={createRef()}
            canBack={false}
            canForward={false}
            historyInMenu={false}
            loading={false}
            onMode={onMode}
            onFind={() => {}}
            onSettings={() => {}}
            onStep={() => {}}
          />
        </Tooltip.Provider>
      </AppPreferencesProvider>,
    ),
  );
}

const hint = () => document.querySelector("[data-hint]")?.textContent ?? null;

it("the study-mode hint names the next mode and closes when the button is pressed", async () => {
  let study = false;
  const onMode = vi.fn(() => (study = !study));
  await render(study, onMode);
  expect(container.querySelectorAll("[title]")).toHaveLength(0);
  const button = container.querySelector<HTMLButtonElement>("button[aria-label='Study mode']")!;
  await act(async () => {
    button.dispatchEvent(new PointerEvent("pointerenter", { bubbles: true, pointerType: "mouse" }));
    button.dispatchEvent(new MouseEvent("mouseenter", { bubbles: true }));
    button.dispatchEvent(new MouseEvent("mousemove", { bubbles: true }));
    await new Promise((resolve) => setTimeout(resolve, 50));
  });
  expect(hint()).toBe("Switch to Study mode");
  await act(async () => {
    button.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, pointerType: "mouse" }));
    button.click();
  });
  await render(study, onMode);
  await act(async () => await new Promise((resolve) => setTimeout(resolve, 50)));
  expect(onMode).toHaveBeenCalledTimes(1);
  expect(button.getAttribute("aria-pressed")).toBe("true");
  expect(hint()).toBeNull();
});

it("the study-mode toggle says its name on screen, not only to a screen reader", async () => {
  await render(false, () => {});
  expect(container.querySelector("[data-study-mode]")?.textContent).toBe("Study mode");
});
