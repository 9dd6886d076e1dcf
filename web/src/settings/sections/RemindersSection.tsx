// Settings › Home screen › Reminders.

import { useAppPreferences } from "../../preferences/AppPreferencesProvider";
import { useTranslation } from "../../preferences/i18n";
import { isNative } from "../../native/bridge";
import { Row, selectClass, SwitchRow } from "./settingRows";

/** The reminder banner is shown by the desktop window only; a browser has nothing to remind with. */
export function RemindersSection() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  if (!isNative()) return <p className="text-sm text-muted-foreground">{t("Reminders are shown in the Eluvora app.")}</p>;
  return (
    <>
      <SwitchRow title="Daily reading reminder" checked={preferences.reminder} onChange={(on) => preferences.update({ reminder: on })} />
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
    </>
  );
}
