// The reading reminder on a phone: the phone shell schedules a daily notification, so the interface
// sends it the reminder switch, time and language whenever one of them changes, keeps whether the
// system allows notifications (the Settings screen offers to allow them), and opens the Bible
// reader when the app was opened from a notification. The desktop shows its own banner instead
// (personal/ReminderBanner.tsx) and none of this runs there.

import { useEffect, useState } from "react";
import { isAndroid } from "../native/bridge";
import { androidReminder, type AndroidReminderArgs } from "../native/commands";
import { errorText } from "../native/errors";
import { Store, useStore } from "../stores/store";

/** The attribute the phone shell puts on the document element when a notification opened the app. */
export const reminderOpenAttribute = "data-open-reading-reminder";
/** The window event the phone shell dispatches when a notification is pressed while the app runs. */
export const reminderReadEvent = "eluvora-reminder-read";

interface ReminderAnswer {
  /** Whether the system allows notifications, from the phone's last answer (null before one). */
  allowed: boolean | null;
  /** The failure of the last request to allow notifications. */
  error: string;
  asking: boolean;
}

class PhoneReminderStore extends Store<ReminderAnswer> {
  constructor() {
    super({ allowed: null, error: "", asking: false });
  }

  /** Sends the reminder as it now stands; a failure is only logged. */
  async schedule(args: AndroidReminderArgs): Promise<void> {
    try {
      const answer = await androidReminder(args);
      this.set({ allowed: answer.allowed });
    } catch (error) {
      console.warn("Could not schedule reading reminder", error);
    }
  }

  /** Asks the phone to allow notifications, and shows its answer or failure. */
  async allow(args: Omit<AndroidReminderArgs, "requestPermission">): Promise<void> {
    this.set({ asking: true, error: "" });
    try {
      const answer = await androidReminder({ ...args, requestPermission: true });
      this.set({ allowed: answer.allowed, asking: false });
    } catch (error) {
      this.set({ error: errorText(error), asking: false });
    }
  }
}

export const phoneReminder = new PhoneReminderStore();

export function usePhoneReminder(): ReminderAnswer {
  return useStore(phoneReminder);
}

/** On a phone, sends the reminder each time its switch, its time or the interface language changes. */
export function usePhoneReminderSchedule(enabled: boolean, time: string, language: "en" | "am"): void {
  useEffect(() => {
    if (!isAndroid()) return;
    void phoneReminder.schedule({ enabled, time, language });
  }, [enabled, time, language]);
}

/** On a phone, once the interface is ready: opens the Bible reader when the app was opened from a
 *  reminder (the mark on the document element, removed here) or a reminder is pressed later. */
export function useReminderOpensReader(ready: boolean, openReader: () => void): void {
  const [asked, setAsked] = useState(() => isAndroid() && document.documentElement.hasAttribute(reminderOpenAttribute));
  useEffect(() => {
    if (!isAndroid()) return;
    const onRead = () => setAsked(true);
    window.addEventListener(reminderReadEvent, onRead);
    return () => window.removeEventListener(reminderReadEvent, onRead);
  }, []);
  useEffect(() => {
    if (!ready || !asked) return;
    document.documentElement.removeAttribute(reminderOpenAttribute);
    setAsked(false);
    openReader();
  }, [ready, asked, openReader]);
}
