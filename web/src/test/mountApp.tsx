// Mounts the main window's interface with its real providers and stores, the bridge stubbed at
// its one seam, for the screens' component tests.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { App } from "../app/App";
import { preloadScreens } from "../shell/routes";
import { installFakeHost, tick, type FakeHost, type Handlers } from "./fakeHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const empty = async () => [];
export const quietHandlers: Handlers = {
  get_library: async () => ({ translations: [], position: null }),
  get_reading_history: empty,
  get_highlights: empty,
  get_notes: empty,
  get_note_drafts: empty,
  get_notebooks: empty,
  get_personal_library: async () => ({ plans: [], bookmarks: [], sermons: [] }),
  get_daily_progress: empty,
  get_media_library: empty,
  set_startup_stage: async () => null,
  finish_startup: async () => null,
  save_reading_position: async () => null,
  "window.is_maximized": async () => false,
};

export interface MountedApp {
  host: FakeHost;
  container: HTMLElement;
  settle: () => Promise<void>;
  press: (element: Element | null | undefined) => Promise<void>;
  type: (input: Element | null | undefined, text: string) => Promise<void>;
  button: (text: string) => HTMLButtonElement | undefined;
  unmount: () => Promise<void>;
}

export function markSetupComplete() {
  const key = "eluvora-app-preferences";
  let stored: unknown;
  try {
    stored = JSON.parse(localStorage.getItem(key) ?? "{}");
  } catch {
    return; // a malformed record stays as the test stored it
  }
  if (typeof stored === "object" && stored !== null && !("setupComplete" in stored)) localStorage.setItem(key, JSON.stringify({ ...stored, setupComplete: true }));
}

/** Screens are tested past first-run setup unless `firstRun` is set (or the stored preferences
 * already say whether setup is complete). */
export async function mountApp(hash: string, handlers: Handlers, options: { firstRun?: boolean } = {}): Promise<MountedApp> {
  window.location.hash = hash;
  if (!options.firstRun) markSetupComplete();
  const host = installFakeHost({ ...quietHandlers, ...handlers });
  const container = document.createElement("div");
  document.body.append(container);
  // The screens' code is in before the first render, as it is in the program once the start is over.
  await preloadScreens();
  const root: Root = createRoot(container);
  const settle = async () => {
    for (let round = 0; round < 8; round += 1) await act(async () => await tick());
  };
  await act(async () => root.render(<App role={{ kind: "main" }} />));
  await settle();
  return {
    host,
    container,
    settle,
    press: async (element) => {
      if (!element) throw new Error("Nothing to press.");
      await act(async () => (element as HTMLElement).click());
      await settle();
    },
    type: async (input, text) => {
      if (!input) throw new Error("No field to type in.");
      const field = input as HTMLInputElement;
      const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), "value")!.set!;
      await act(async () => {
        setter.call(field, text);
        field.dispatchEvent(new Event("input", { bubbles: true }));
      });
      await settle();
    },
    button: (text) => [...document.querySelectorAll<HTMLButtonElement>("button")].find((candidate) => candidate.textContent?.trim() === text),
    unmount: async () => {
      await act(async () => root.unmount());
      container.remove();
      host.remove();
    },
  };
}
