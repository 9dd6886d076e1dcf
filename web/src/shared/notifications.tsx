// The notification area and the helpers every screen uses to show a message. Success and
// information last 5 s, errors 10 s with the id "error:" + text so one text never shows twice.

import { useEffect, useState } from "react";
import { toast, Toaster } from "sonner";
import { isAndroid, isNative, opener } from "../native/bridge";
import { errorText } from "../native/errors";
import { fill, translate } from "../preferences/i18n";
import type { UiLanguage } from "../preferences/appPreferences";

let language: UiLanguage = "en";

/** The shell keeps this in step with the interface language. */
export function setNotificationLanguage(value: UiLanguage): void {
  language = value;
}

const tr = (text: string) => translate(text, language);

export const notify = {
  success: (text: string, id?: string) => toast.success(tr(text), { id, duration: 5_000 }),
  info: (text: string) => toast.info(tr(text), { duration: 5_000 }),
  error: (text: string) => {
    const shown = tr(text);
    return toast.error(shown, { id: `error:${shown}`, duration: 10_000 });
  },
  /** The notification of every export: the path, and an "Open" action inside the host. */
  saved: (path: string, title = "Saved") =>
    toast.success(tr(title), {
      duration: 5_000,
      description: isAndroid() ? undefined : path,
      action: isNative()
        ? {
            label: tr("Open"),
            onClick: () => {
              opener.openPath(path).catch((error) => notify.error(`${tr("Could not open the saved file.")} ${errorText(error)}`));
            },
          }
        : undefined,
    }),
};

/** A loading notification that stays while the condition holds. */
export function useLoadingNotification(active: boolean, text: string): void {
  useEffect(() => {
    if (!active) return;
    const id = toast.loading(tr(text), { duration: Infinity });
    return () => {
      toast.dismiss(id);
    };
  }, [active, text]);
}

/** An error text shown as a notification each time it changes to a non-empty value. */
export function useErrorNotification(text: string): void {
  useEffect(() => {
    if (text) notify.error(text);
  }, [text]);
}

/** The name of a form field as its label or aria-label shows it, without the texts of controls
 *  inside the label. */
function fieldName(field: HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement): string {
  const named = field.getAttribute("aria-label");
  if (named) return named.trim();
  const label = field.labels?.[0];
  if (!label) return "";
  return [...label.childNodes]
    .filter((node) => node.nodeType === Node.TEXT_NODE || (node instanceof HTMLElement && !node.matches("input, textarea, select, button")))
    .map((node) => node.textContent ?? "")
    .join(" ")
    .replace(/\s+/g, " ")
    .trim();
}

/** A required field left empty is reported in the interface's own language, in place of the web
 *  view's bubble (which speaks the system's language): the first such field of the form is
 *  focused and named in an error notification. */
function useOwnValidationMessages(): void {
  useEffect(() => {
    const onInvalid = (event: Event) => {
      const field = event.target;
      if (!(field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement || field instanceof HTMLSelectElement)) return;
      if (!field.validity.valueMissing) return;
      event.preventDefault();
      const controls = field.form ? [...field.form.elements] : [field];
      const first = controls.find((control) => (control instanceof HTMLInputElement || control instanceof HTMLTextAreaElement || control instanceof HTMLSelectElement) && control.validity.valueMissing);
      if (first !== field) return;
      field.focus();
      const name = fieldName(field);
      notify.error(name ? fill(tr("Fill in {field}."), { field: name }) : tr("Fill in this field."));
    };
    document.addEventListener("invalid", onInvalid, true);
    return () => document.removeEventListener("invalid", onInvalid, true);
  }, []);
}

// A modal dialog: the toolkit's open dialogs (its popovers, also dialogs, are placed beside their
// trigger and say on which side), or one the page draws itself and marks modal.
const OPEN_DIALOG = [
  "[role=dialog][data-open]:not([data-side])",
  "[role=alertdialog][data-open]:not([data-side])",
  "[role=dialog][aria-modal=true]",
  "[role=alertdialog][aria-modal=true]",
].join(", ");

/** Whether a modal dialog is open in the page. A dialog's popup is put into its portal's box after the
 *  box has joined the page, already marked open, and a portal kept while closed changes only its
 *  popup's `data-open`: both are watched. */
function useDialogOpen(): boolean {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    const check = () => setOpen(document.querySelector(OPEN_DIALOG) !== null);
    const observer = new MutationObserver(check);
    observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ["data-open"] });
    check();
    return () => observer.disconnect();
  }, []);
  return open;
}

/** The notifications stack in the bottom-right corner; while a modal dialog is open they stack at
 *  the top centre instead, over the dialog's title row, where they leave its buttons (which the
 *  bottom-right corner covers in a small window, and a wide dialog's footer in any) free to press. */
export function NotificationArea({ mobile, bottomBarHeight, overDialog: dialogShown = false }: { mobile: boolean; bottomBarHeight: number; overDialog?: boolean }) {
  const edge = mobile ? 12 : 16;
  useOwnValidationMessages();
  const overDialog = useDialogOpen() || dialogShown;
  return (
    <Toaster
      position={overDialog ? "top-center" : "bottom-right"}
      closeButton
      visibleToasts={3}
      offset={overDialog ? { top: edge } : { right: edge, bottom: edge + bottomBarHeight }}
      mobileOffset={overDialog ? { top: edge, right: edge, left: edge } : { right: edge, left: edge, bottom: edge + bottomBarHeight }}
      toastOptions={{ className: "eluvora-toast" }}
    />
  );
}
