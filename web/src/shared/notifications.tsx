// The notification area and the helpers every screen uses to show a message. Success and
// information last 5 s, errors 10 s with the id "error:" + text so one text never shows twice.

import { useEffect } from "react";
import { toast, Toaster } from "sonner";
import { isAndroid, isNative, opener } from "../native/bridge";
import { errorText } from "../native/errors";
import { translate } from "../preferences/i18n";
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

export function NotificationArea({ mobile, bottomBarHeight }: { mobile: boolean; bottomBarHeight: number }) {
  const edge = mobile ? 12 : 16;
  return (
    <Toaster
      position="bottom-right"
      closeButton
      visibleToasts={3}
      offset={{ right: edge, bottom: edge + bottomBarHeight }}
      mobileOffset={{ right: edge, left: edge, bottom: edge + bottomBarHeight }}
      toastOptions={{ className: "eluvora-toast" }}
    />
  );
}
