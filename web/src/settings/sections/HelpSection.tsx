// Settings › Help & feedback.

import { useState } from "react";
import { Dialog } from "@base-ui/react/dialog";
import X from "lucide-react/icons/x";
import { useAppPreferences } from "../../preferences/AppPreferencesProvider";
import { useTranslation } from "../../preferences/i18n";
import { useStore } from "../../stores/store";
import { feedbackOffered, feedbackUrl } from "../../shared/site";
import { appVersion, productName } from "../../shared/version";
import { isAndroid, isNative, opener } from "../../native/bridge";
import { notify } from "../../shared/notifications";
import { UpdatePanel } from "../../updates/UpdatePanel";
import { updateServiceOffered, type UpdateController } from "../../updates/updateController";
import { outlineButton, Row, SwitchRow } from "./settingRows";
import { useOpenerFocus } from "../../shared/openerFocus";

/** The installed version with the update controls, and the automatic check. Updates exist only
 *  inside the application, with a real update service, and a store installation is updated by
 *  its store alone. */
export function HelpSection({ updates }: { updates?: UpdateController }) {
  const { t } = useTranslation();
  const inside = isNative() && updates !== undefined && updateServiceOffered();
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
      {feedbackOffered() && (
        <Row title="Report a problem">
          <button type="button" className={outlineButton} onClick={() => openOutside(feedbackUrl())}>
            {t("Report a problem")}
          </button>
        </Row>
      )}
      <Licences />
      {!inside && <Row title="App version" description={appVersion} />}
      <p className="text-center text-xs text-muted-foreground" data-settings-footer-line="">
        {isAndroid() ? t("Eluvora · Android · Offline library") : t("Eluvora · Desktop · Local library")}
      </p>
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

/** The page of the licences the program carries, read in a frame of its own window: it is one of
 *  the program's files, so it opens the same inside the application and in a browser. */
const licencesPage = "/licenses/index.html";

function Licences() {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const finalFocus = useOpenerFocus(open);
  return (
    <Row title="Open-source licences">
      <button type="button" className={outlineButton} onClick={() => setOpen(true)}>
        {t("View licences")}
      </button>
      <Dialog.Root open={open} onOpenChange={setOpen}>
        <Dialog.Portal>
          <Dialog.Backdrop className="fixed inset-0 z-50 bg-black/30" />
          <Dialog.Popup finalFocus={finalFocus}
            className="fixed top-1/2 left-1/2 z-50 flex h-[min(40rem,calc(100vh-2rem))] w-[min(52rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col rounded-2xl border border-border bg-popover text-popover-foreground shadow-2xl"
            data-licences=""
          >
            <div className="flex items-center gap-2 border-b border-border px-5 py-3">
              <Dialog.Title className="flex-1 font-display text-lg font-semibold">{t("Open-source licences")}</Dialog.Title>
              <Dialog.Close className="grid h-8 w-8 place-items-center rounded-lg hover:bg-accent" aria-label={t("Close licences")}>
                <X className="h-4 w-4" aria-hidden />
              </Dialog.Close>
            </div>
            <iframe title={t("Open-source licences")} src={licencesPage} className="min-h-0 flex-1 rounded-b-2xl bg-white" />
          </Dialog.Popup>
        </Dialog.Portal>
      </Dialog.Root>
    </Row>
  );
}
