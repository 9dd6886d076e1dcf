// The reader's "Listen": the audio editions of the shown translation (matched by abbreviation,
// ignoring case, and language; offered for the chapters of the 66-book table) and the saved
// recordings of this chapter, in one popover. Choosing one plays it in the media player.

import { useState } from "react";
import { Popover } from "@base-ui/react/popover";
import Headphones from "lucide-react/icons/headphones";
import { chapterCount } from "../native/books";
import type { MediaItem, Translation } from "../native/types";
import type { AudioEdition } from "../native/contentCatalog";
import { useTranslation } from "../preferences/i18n";

interface Props {
  translation: Translation;
  bookCode: string;
  chapter: number;
  disabled: boolean;
  editions: readonly AudioEdition[];
  media: readonly MediaItem[];
  onEdition: (editionId: string) => void;
  onRecording: (id: string) => void;
}

/** The editions offered for a chapter of this translation. */
export function chapterEditions(editions: readonly AudioEdition[], translation: Pick<Translation, "abbreviation" | "language">, bookCode: string, chapter: number): AudioEdition[] {
  const count = chapterCount(bookCode);
  if (!count || chapter < 1 || chapter > count) return [];
  return editions.filter((edition) => edition.abbreviation.toLowerCase() === translation.abbreviation.toLowerCase() && edition.language === translation.language);
}

/** Available saved audio of this chapter of this translation. */
export function chapterRecordings(media: readonly MediaItem[], translation: Pick<Translation, "abbreviation" | "language">, bookCode: string, chapter: number): MediaItem[] {
  return media.filter(
    (item) =>
      item.kind === "audio" &&
      item.available &&
      !!item.passage &&
      item.passage.abbreviation.toLowerCase() === translation.abbreviation.toLowerCase() &&
      item.passage.language === translation.language &&
      item.passage.bookCode === bookCode &&
      item.passage.chapter === chapter,
  );
}

export function ListenButton(props: Props) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const editions = chapterEditions(props.editions, props.translation, props.bookCode, props.chapter);
  const recordings = chapterRecordings(props.media, props.translation, props.bookCode, props.chapter);
  if (editions.length === 0 && recordings.length === 0) return null;
  const row = "flex w-full flex-col items-start rounded-lg px-3 py-2 text-left hover:bg-accent";
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger
        disabled={props.disabled}
        className="flex h-8 items-center gap-1 rounded-lg px-2 text-sm hover:bg-accent disabled:opacity-40"
        title={t("Listen to chapter")}
        aria-label={t("Listen to chapter")}
      >
        <Headphones className="h-4 w-4" />
        <span>{t("Listen")}</span>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Positioner sideOffset={6} align="end" className="z-50">
          <Popover.Popup className="flex w-72 flex-col gap-1 rounded-2xl border border-border bg-popover p-2 text-popover-foreground shadow-2xl" data-listen-menu="">
            <Popover.Title className="px-3 pt-1 font-display text-base font-semibold">{t("Choose chapter audio")}</Popover.Title>
            <Popover.Description className="px-3 pb-1 text-xs text-muted-foreground">{t("Choose a narrator or a saved chapter recording.")}</Popover.Description>
            {editions.map((edition) => (
              <button
                key={edition.id}
                type="button"
                className={row}
                onClick={() => {
                  setOpen(false);
                  props.onEdition(edition.id);
                }}
              >
                <span className="text-sm font-medium">{`${edition.abbreviation} · ${edition.narrator}`}</span>
                <span className="text-xs text-muted-foreground">{props.translation.name}</span>
              </button>
            ))}
            {recordings.map((item) => (
              <button
                key={item.id}
                type="button"
                className={row}
                onClick={() => {
                  setOpen(false);
                  props.onRecording(item.id);
                }}
              >
                <span className="text-sm font-medium">{item.name}</span>
                <span className="text-xs text-muted-foreground">{t("Saved for offline playback")}</span>
              </button>
            ))}
          </Popover.Popup>
        </Popover.Positioner>
      </Popover.Portal>
    </Popover.Root>
  );
}
