// A screen's own dialog holds the keyboard: opened from a button it has the focus on its first
// field, so a name typed at once goes in; Escape closes it (not while it is locked) and the focus
// goes back to the button that opened it.
import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ModalDialog } from "./ModalDialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;
const settle = async () => {
  for (let k = 0; k < 8; k++) await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
};
const escape = async () => {
  await act(async () => {
    (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
  });
  await settle();
};

function Screen({ locked, onClose }: { locked: boolean; onClose: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" data-opener onClick={() => setOpen(true)}>Bookmark</button>
      {open && (
        <ModalDialog label="Save passage bookmark" locked={locked} className="" onClose={() => { onClose(); setOpen(false); }}>
          <input aria-label="Bookmark name" />
          <button type="button">Cancel</button>
        </ModalDialog>
      )}
    </>
  );
}

async function mount(locked = false) {
  const onClose = vi.fn();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root.render(<Screen locked={locked} onClose={onClose} />));
  const opener = container.querySelector<HTMLButtonElement>("[data-opener]")!;
  opener.focus();
  await act(async () => opener.click());
  await settle();
  return { opener, onClose };
}

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
});

describe("a modal dialog", () => {
  it("takes the focus on its first field, closes with Escape and gives the focus back", async () => {
    const { opener, onClose } = await mount();
    const dialog = document.querySelector("[role=dialog]")!;
    expect(dialog.getAttribute("aria-label")).toBe("Save passage bookmark");
    expect(document.activeElement).toBe(dialog.querySelector("input"));
    await escape();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(document.querySelector("[role=dialog]")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it("stays open on Escape while it is locked", async () => {
    const { onClose } = await mount(true);
    await escape();
    expect(onClose).not.toHaveBeenCalled();
    expect(document.querySelector("[role=dialog]")).not.toBeNull();
  });
});
