// Notifications keep out of a dialog's buttons: while any dialog is open they stack at the top.
import { Dialog } from "@base-ui/react/dialog";
import { Popover } from "@base-ui/react/popover";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { toast } from "sonner";
import { afterEach, beforeEach, expect, it } from "vitest";
import { NotificationArea } from "./notifications";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLElement;
beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
  toast.dismiss();
});

function Page({ dialog }: { dialog: boolean }) {
  return (
    <>
      <NotificationArea mobile={false} bottomBarHeight={0} />
      <Dialog.Root open={dialog}>
        <Dialog.Portal>
          <Dialog.Popup>
            <Dialog.Title>Bible information</Dialog.Title>
            <button type="button">Remove Bible</button>
          </Dialog.Popup>
        </Dialog.Portal>
      </Dialog.Root>
    </>
  );
}

const stack = () => document.querySelector("[data-sonner-toaster]");
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

it("moves to the top centre while a dialog is open, and back when it closes", async () => {
  act(() => root.render(<Page dialog={false} />));
  act(() => void toast("Bible installed"));
  await settle();
  expect([stack()?.getAttribute("data-y-position"), stack()?.getAttribute("data-x-position")]).toEqual(["bottom", "right"]);

  act(() => root.render(<Page dialog />));
  await settle();
  expect(document.querySelector("[role=dialog]")).not.toBeNull();
  expect([stack()?.getAttribute("data-y-position"), stack()?.getAttribute("data-x-position")]).toEqual(["top", "center"]);

  act(() => root.render(<Page dialog={false} />));
  await settle();
  await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
  expect(stack()?.getAttribute("data-y-position")).toBe("bottom");
});

it("sees a dialog put into a portal box that joined the page before it", async () => {
  act(() => root.render(<Page dialog={false} />));
  act(() => void toast("Bible installed"));
  const box = document.createElement("div");
  document.body.append(box);
  await settle();
  const popup = document.createElement("div");
  popup.setAttribute("role", "dialog");
  popup.setAttribute("data-open", "");
  box.append(popup);
  await settle();
  expect(stack()?.getAttribute("data-y-position")).toBe("top");
  box.remove();
});

it("stays in its corner beside an open popover, which is placed by its trigger", async () => {
  act(() =>
    root.render(
      <>
        <NotificationArea mobile={false} bottomBarHeight={0} />
        <Popover.Root open>
          <Popover.Trigger>Genesis 1</Popover.Trigger>
          <Popover.Portal>
            <Popover.Positioner>
              <Popover.Popup>Books</Popover.Popup>
            </Popover.Positioner>
          </Popover.Portal>
        </Popover.Root>
      </>,
    ),
  );
  act(() => void toast("Bible installed"));
  await settle();
  expect(document.querySelector("[role=dialog][data-open]")).not.toBeNull();
  expect(stack()?.getAttribute("data-y-position")).toBe("bottom");
});
