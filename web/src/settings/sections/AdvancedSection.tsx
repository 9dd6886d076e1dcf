// Settings › Privacy & data › Advanced.

import { useState } from "react";
import { useAppPreferences } from "../../preferences/AppPreferencesProvider";
import { useTranslation } from "../../preferences/i18n";
import { useReadingPreferences } from "../../preferences/ReadingPreferencesProvider";
import { useTheme } from "../../preferences/ThemeProvider";
import { DEFAULT_THEME } from "../../preferences/themes";
import { isNative } from "../../native/bridge";
import { previewStartupScreen } from "../../native/commands";
import { errorText } from "../../native/errors";
import { notify } from "../../shared/notifications";
import { setSplitViewFlags, useSplitViewFlags } from "../../workspaces/splitViewFlags";
import { outlineButton, Row, SwitchRow } from "./settingRows";

export function AdvancedSection() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const reading = useReadingPreferences();
  const { setTheme } = useTheme();
  const splitView = useSplitViewFlags();
  const [done, setDone] = useState(false);
  const previewStartup = () => {
    if (isNative()) {
      previewStartupScreen().catch((error) => notify.error(errorText(error)));
      return;
    }
    window.open("/splash.html", "eluvora-splash", "popup,width=720,height=440");
  };
  return (
    <>
      <Row title="Startup screen">
        <button type="button" className={outlineButton} onClick={previewStartup}>
          {t("Preview startup screen")}
        </button>
      </Row>
      <SwitchRow title="Restore last study workspace" checked={preferences.resumeWorkspace} onChange={(on) => preferences.update({ resumeWorkspace: on })} />
      <Row title="Reset preferences">
        <button
          type="button"
          className="h-9 rounded-lg border border-border px-4 hover:bg-accent"
          onClick={() => {
            reading.reset();
            preferences.reset();
            setTheme(DEFAULT_THEME);
            if (splitView.linked || splitView.syncScrolling) setSplitViewFlags({ linked: false, syncScrolling: false });
            setDone(true);
          }}
        >
          {t("Reset all")}
        </button>
      </Row>
      {done && <p role="status" className="text-sm">{t("Settings were reset.")}</p>}
    </>
  );
}
