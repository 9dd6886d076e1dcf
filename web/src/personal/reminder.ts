// The desktop reading reminder: a banner from the chosen local time until it is dismissed for
// the day, never over the reader. The page checks it on its own timer.

export const reminderDismissedKey = "eluvora-reminder-dismissed";
export const reminderTimePattern = /^([01]\d|2[0-3]):[0-5]\d$/;

export interface ReminderInput {
  enabled: boolean;
  time: string;
  /** The local date of the last dismissal, or null. */
  dismissedOn: string | null;
  readerShown: boolean;
  now: Date;
  today: string;
}

export function reminderDue(input: ReminderInput): boolean {
  if (!input.enabled || input.readerShown || input.dismissedOn === input.today) return false;
  const time = reminderTimePattern.test(input.time) ? input.time : "08:00";
  const [hours, minutes] = time.split(":").map(Number);
  return input.now.getHours() * 60 + input.now.getMinutes() >= hours * 60 + minutes;
}
