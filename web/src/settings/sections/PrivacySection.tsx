// Settings › Privacy & data.

import { NotesBackupControls } from "../../notes/NotesBackupControls";
import { StudyBackupControls } from "../../backup/StudyBackupControls";
import { useAppPreferences } from "../../preferences/AppPreferencesProvider";
import { useTranslation } from "../../preferences/i18n";
import { useShellStores } from "../../shared/ShellStores";
import { isBuilt } from "../../shared/pages";
import { useStore } from "../../stores/store";
import { isNative } from "../../native/bridge";
import { outlineButton, Row, SwitchRow } from "./settingRows";

export function PrivacySection({ clearHistory }: { clearHistory: () => void }) {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const stores = useShellStores();
  const { clearing } = useStore(stores.history);
  return (
    <>
      <SwitchRow title="Remember reading history" checked={preferences.recordHistory} onChange={(on) => preferences.update({ recordHistory: on })} />
      {isNative() && isBuilt("History") && (
        <Row title="Clear recent reading">
          <button type="button" className={outlineButton} disabled={clearing} onClick={clearHistory}>
            {t("Clear history")}
          </button>
        </Row>
      )}
      <Row title="Study backup & restore" wide>
        <StudyBackupControls />
      </Row>
      <Row title="Notes backup" wide>
        <NotesBackupControls />
      </Row>
      <p className="text-xs text-muted-foreground">{t("Downloads connect to their publishers when requested. Video streams connect to YouTube when opened. Reading and local study do not require a cloud account.")}</p>
    </>
  );
}
