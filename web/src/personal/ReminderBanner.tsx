// The desktop reading reminder banner, checked on the page's own 30-second timer.

import { useEffect, useState } from "react";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { useTranslation } from "../preferences/i18n";
import { localDate } from "./savedPassage";
import { reminderDismissedKey, reminderDue } from "./reminder";
import { primaryButton, secondaryButton } from "../shared/StatusLine";

export function ReminderBanner({ readerShown, onRead }: { readerShown: boolean; onRead: () => void }) {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const [now, setNow] = useState(() => new Date());
  const [dismissedOn, setDismissedOn] = useState(() => window.localStorage.getItem(reminderDismissedKey));
  useEffect(() => {
    const timer = window.setInterval(() => setNow(new Date()), 30_000);
    return () => window.clearInterval(timer);
  }, []);
  const today = localDate(now);
  if (!reminderDue({ enabled: preferences.reminder, time: preferences.reminderTime, dismissedOn, readerShown, now, today })) return null;
  const dismiss = () => {
    window.localStorage.setItem(reminderDismissedKey, today);
    setDismissedOn(today);
  };
  return (
    <div role="status" aria-label={t("Reading reminder")} className="mx-4 mb-2 flex items-center gap-3 rounded-xl border border-border bg-muted px-4 py-3 text-sm">
      <span className="flex-1">{t("A little time for today’s reading.")}</span>
      <button type="button" className={primaryButton} onClick={() => (dismiss(), onRead())}>{t("Read now")}</button>
      <button type="button" className={secondaryButton} aria-label={t("Dismiss reading reminder")} onClick={dismiss}>×</button>
    </div>
  );
}
