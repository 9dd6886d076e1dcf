// The study pane's download cards: the study package and each study edition, downloaded through
// the one download controller.

import { useState } from "react";
import { errorText } from "../../native/errors";
import { fill, useTranslation } from "../../preferences/i18n";
import { DownloadProgressView } from "../../downloads/DownloadProgressView";
import { isCancellation, type DownloadController } from "../../downloads/downloadController";
import { useStore } from "../../stores/store";
import { editionAvailable, hostedStudyPackage, sizeMb, type MergedStudy, type StudyEdition } from "./studyData";
import { buttonClass, card } from "./studyCards";

function useDownload(downloads: DownloadController, onDone: () => void, onError: (text: string) => void) {
  const { active } = useStore(downloads);
  const start = (run: () => Promise<unknown>) =>
    run().then(onDone, (failure) => {
      if (!isCancellation(failure)) onError(errorText(failure));
    });
  return { busy: active !== null, start };
}

export function PackageCard({ downloads, onDone, onError }: { downloads: DownloadController; onDone: () => void; onError: (text: string) => void }) {
  const { t } = useTranslation();
  const { busy, start } = useDownload(downloads, onDone, onError);
  return (
    <div className={card}>
      <h3 className="font-medium">{t("Add the Strong’s dictionary and KJV verse tags")}</h3>
      <p className="text-sm">{t("Save Strong’s Greek and Hebrew dictionary and the KJV text tagged with Strong’s numbers once, then use them alongside any Bible offline.")}</p>
      {hostedStudyPackage ? (
        <button type="button" className={buttonClass} disabled={busy} onClick={() => start(() => downloads.study())}>
          {fill(t("Save study resources · {size} MB"), { size: sizeMb(hostedStudyPackage.downloadBytes) })}
        </button>
      ) : (
        <p className="text-sm text-muted-foreground">{t("Resource downloads are being prepared.")}</p>
      )}
      <DownloadProgressView controller={downloads} targetId="kjv-study" />
    </div>
  );
}

export function EditionCard(props: {
  edition: StudyEdition;
  study: MergedStudy;
  downloads: DownloadController;
  onDone: () => void;
  onError: (text: string) => void;
  children: React.ReactNode;
}) {
  const { t } = useTranslation();
  const { edition, study, downloads } = props;
  const { busy, start } = useDownload(downloads, props.onDone, props.onError);
  const [open, setOpen] = useState(false);
  if (study.installedEditions.includes(edition.id)) {
    return (
      <details className={card} onToggle={(event) => setOpen((event.target as HTMLDetailsElement).open)}>
        <summary className="font-medium">{edition.name}</summary>
        {open && props.children}
        <p className="text-xs text-muted-foreground">{edition.attribution}</p>
      </details>
    );
  }
  // An edition this build has no archive for is not offered at all.
  if (!editionAvailable(edition)) return null;
  return (
    <div className={card}>
      <h3 className="font-medium">{edition.name}</h3>
      <button type="button" className={buttonClass} disabled={busy} onClick={() => start(() => downloads.studyEdition(edition.id, edition.name))}>
        {fill(t("Download · {size} MB"), { size: sizeMb(edition.downloadBytes) })}
      </button>
      <DownloadProgressView controller={downloads} targetId={edition.id} />
    </div>
  );
}
