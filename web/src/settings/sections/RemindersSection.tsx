// Settings › Home screen › Reminders. The desktop shows a banner while Eluvora is open; a phone
// schedules a notification and may first need the user to allow notifications.

import { useAppPreferences } from "../../preferences/AppPreferencesProvider";
import { useTranslation } from "../../preferences/i18n";
import { isAndroid, isNative } from "../../native/bridge";
import { phoneReminder, usePhoneReminder } from "../phoneReminder";
import { outlineButton, Row, selectClass, SwitchRow } from "./settingRows";

export function RemindersSection() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const phone = isAndroid();
  if (!isNative()) return <p className="text-sm text-muted-foreground">{t("Reminders are shown in the Eluvora app.")}</p>;
  return (
    <>
      <SwitchRow
        title="Daily reading reminder"
        description={phone ? t("Receive a daily notification at your device’s local time.") : undefined}
        checked={preferences.reminder}
        onChange={(on) => preferences.update({ reminder: on })}
      />
      <Row title="Reminder time" description={preferences.reminder ? undefined : t("Turn on the daily reminder to choose a time.")}>
        <input
          type="time"
          aria-label={t("Reminder time")}
          className={selectClass}
          value={preferences.reminderTime}
          disabled={!preferences.reminder}
          onChange={(event) => preferences.update({ reminderTime: event.target.value })}
        />
      </Row>
      {phone && preferences.reminder && <PhoneNotifications />}
    </>
  );
}

function PhoneNotifications() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const { allowed, error, asking } = usePhoneReminder();
  return (
    <div className="flex flex-col items-start gap-2 text-sm">
      <p className="text-muted-foreground">{t("Notifications arrive around your chosen local time, even when the app is closed.")}</p>
      {allowed === false && (
        <button
          type="button"
          className={outlineButton}
          disabled={asking}
          onClick={() => void phoneReminder.allow({ enabled: preferences.reminder, time: preferences.reminderTime, language: preferences.uiLanguage })}
        >
          {t("Allow notifications")}
        </button>
      )}
      {error && (
        <p role="alert" className="text-destructive">
          {error}
        </p>
      )}
    </div>
  );
}
