// Settings › Help & feedback.

import { useAppPreferences } from "../../preferences/AppPreferencesProvider";
import { useTranslation } from "../../preferences/i18n";
import { useStore } from "../../stores/store";
import { feedbackUrl } from "../../shared/site";
import { appVersion, productName } from "../../shared/version";
import { isNative, opener } from "../../native/bridge";
import { notify } from "../../shared/notifications";
import { UpdatePanel } from "../../updates/UpdatePanel";
import type { UpdateController } from "../../updates/updateController";
import { outlineButton, Row, SwitchRow } from "./settingRows";

/** The installed version with the update controls, and the automatic check. Updates exist only
 *  inside the application, and a store installation is updated by its store alone. */
export function HelpSection({ updates }: { updates?: UpdateController }) {
  const { t } = useTranslation();
  const inside = isNative() && updates !== undefined;
  return (
    <>
      <h4 className="text-xs font-semibold text-muted-foreground">{productName}</h4>
      {inside && (
        <>
          <Row title="App updates" description={`${t("Installed version")} ${appVersion}`}>
            <UpdatePanel controller={updates} />
          </Row>
          <AutomaticCheck updates={updates} />
        </>
      )}
      <Row title="Report a problem">
        <button type="button" className={outlineButton} onClick={() => openOutside(feedbackUrl())}>
          {t("Report a problem")}
        </button>
      </Row>
      {!inside && <Row title="App version" description={appVersion} />}
    </>
  );
}

/** An outside page: with the host's link opener inside the application, else in a new tab
 *  without opener or referrer. */
function openOutside(url: string) {
  const failed = () => notify.error("Could not open the page. Try again from your browser.");
  if (isNative()) {
    opener.openUrl(url).catch(failed);
    return;
  }
  // A window opened without an opener is not handed back, so there is nothing to check here.
  window.open(url, "_blank", "noopener,noreferrer");
}

function AutomaticCheck({ updates }: { updates: UpdateController }) {
  const preferences = useAppPreferences();
  const { storeManaged } = useStore(updates);
  if (storeManaged) return null;
  return <SwitchRow title="Check automatically" checked={preferences.autoCheckUpdates} onChange={(on) => preferences.update({ autoCheckUpdates: on })} />;
}
