// The hints of controls whose press changes what is under the pointer (a highlight colour that
// closes its popup, the window buttons that move with the window): the interface draws them, with
// no title tooltip the window system would keep on screen, and a press closes them for good.
import { act, useState, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { Tooltip } from "@base-ui/react/tooltip";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { defaultAppPreferences } from "../preferences/appPreferences";
import { ColorPicker } from "../reading-settings/ColorPicker";
import { installFakeHost, type FakeHost } from "../test/fakeHost";
import { TitleBar } from "./TitleBar";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLElement;
let host: FakeHost;

beforeEach(() => {
  host = installFakeHost({ "window.is_maximized": () => false, "window.toggle_maximize": () => null, "window.minimize": () => null });
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});
afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  host.remove();
});

const wait = (ms = 50) => act(async () => await new Promise((resolve) => setTimeout(resolve, ms)));
const hints = () => [...document.querySelectorAll("[data-hint]")].map((node) => node.textContent);

async function hover(button: HTMLElement) {
  await act(async () => {
    button.dispatchEvent(new PointerEvent("pointerenter", { bubbles: true, pointerType: "mouse" }));
    button.dispatchEvent(new MouseEvent("mouseenter", { bubbles: true }));
    button.dispatchEvent(new MouseEvent("mousemove", { bubbles: true }));
  });
  await wait();
}
async function press(button: HTMLElement) {
  await act(async () => {
    button.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, pointerType: "mouse" }));
    button.click();
  });
  await wait();
}

/** The picker in a popup that closes once a colour is applied, as the selection bar's does. */
function PickerPopup() {
  const [open, setOpen] = useState(true);
  return open ? <ColorPicker current={null} disabled={false} onApply={() => setOpen(false)} /> : <p data-closed="">closed</p>;
}

const cases: Array<{ name: string; ui: ReactNode; control: string; hint: string; after: string | null }> = [
  { name: "a highlight colour whose popup closes on the press", ui: <PickerPopup />, control: "button[data-color=yellow]", hint: "Yellow", after: "[data-closed]" },
  { name: "the window's maximize button", ui: <TitleBar updateAvailable={false} onViewUpdate={() => {}} />, control: "button[aria-label='Maximize window']", hint: "Maximize window", after: null },
];

describe("a hint", () => {
  it.each(cases)("on $name shows on hover and is gone after the press", async ({ ui, control, hint, after }) => {
    await act(async () =>
      root.render(
        <AppPreferencesProvider initial={defaultAppPreferences}>
          <Tooltip.Provider delay={0}>{ui}</Tooltip.Provider>
        </AppPreferencesProvider>,
      ),
    );
    await wait();
    expect(container.querySelectorAll("[title]")).toHaveLength(0);
    const button = container.querySelector<HTMLElement>(control)!;
    await hover(button);
    expect(hints()).toEqual([hint]);
    await press(button);
    if (after) expect(container.querySelector(after)).not.toBeNull();
    // The pointer rests where it was: nothing brings the hint back.
    if (button.isConnected) await act(async () => button.dispatchEvent(new MouseEvent("mousemove", { bubbles: true })));
    await wait();
    expect(hints()).toEqual([]);
  });
});
