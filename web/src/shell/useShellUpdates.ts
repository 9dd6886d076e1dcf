// The main window's content catalog and update checks: started once, an available update told in a
// notification that opens the updates dialog.

import { useEffect, useRef, useState, type RefObject } from "react";
import type { UiLanguage } from "../preferences/appPreferences";
import { toast } from "sonner";
import { contentCatalogStore } from "../native/contentCatalog";
import { fill, translate } from "../preferences/i18n";
import { useStore } from "../stores/store";
import { UpdateController } from "../updates/updateController";
import { videoCatalogStore } from "../videos/videoCatalog";

export function useShellUpdates(languageRef: RefObject<UiLanguage>, autoCheck: boolean, onShow: () => void) {
  const showUpdate = useRef(onShow);
  const [updates] = useState(
    () =>
      new UpdateController((version) =>
        toast.info(fill(translate("Eluvora {version} is available.", languageRef.current), { version }), {
          id: "app-update",
          duration: 15_000,
          action: { label: translate("View update", languageRef.current), onClick: () => showUpdate.current() },
        }),
      ),
  );
  const updateState = useStore(updates);
  useEffect(() => {
    const unsubscribe = contentCatalogStore.subscribe(() => {});
    void contentCatalogStore.refresh();
    void updates.start();
    const stopVideos = videoCatalogStore.start();
    return () => {
      unsubscribe();
      stopVideos();
    };
  }, [updates]);
  useEffect(() => {
    updates.setAutomatic(autoCheck && !updateState.storeManaged);
  }, [updates, autoCheck, updateState.storeManaged]);
  useEffect(() => () => updates.dispose(), [updates]);
  return { updates, updateState };
}
