// The heading of the full-screen "Now playing" view: going to the chapter playing, the display's
// full screen, and leaving the view.

import { useContext } from "react";
import Minimize2 from "lucide-react/icons/minimize-2";
import { isNative } from "../native/bridge";
import { useTranslation } from "../preferences/i18n";
import type { MediaPassage, Translation } from "../native/types";
import { ShellContext, type ShellContextValue } from "../shared/ShellContext";
import { workspaceControl } from "../workspaces/workspaceControl";
import { lyricsBible } from "./Lyrics";

/** Opens the chapter a recording reads in an installed Bible of its translation: in a Bible tab
 * of the study workspace while it shows, else in the reader. False when no such Bible is installed. */
export function readPlayingPassage(shell: ShellContextValue, translations: readonly Translation[], passage: MediaPassage): boolean {
  const bible = lyricsBible(translations, passage);
  if (!bible) return false;
  const playing = { translationId: bible.id, bookCode: passage.bookCode, chapter: passage.chapter };
  const workspace = shell.page === "Split view" ? workspaceControl() : null;
  if (workspace) workspace.revealAudioBible(playing);
  else shell.openPassage(playing);
  return true;
}

export interface NowPlayingHeaderProps {
  passage: MediaPassage | null;
  translations: readonly Translation[];
  displayFull: boolean;
  onDisplay: (fullScreen: boolean) => void;
  onLeave: () => void;
}

export function NowPlayingHeader({ passage, translations, displayFull, onDisplay, onLeave }: NowPlayingHeaderProps) {
  const { t } = useTranslation();
  const shell = useContext(ShellContext);
  return (
    <div className="flex flex-wrap items-center gap-2">
      <h2 className="flex-1 font-display text-2xl font-semibold">{t("Now playing")}</h2>
      {passage && shell && lyricsBible(translations, passage) && (
        <button
          type="button"
          className="h-9 rounded-lg border px-3 text-sm hover:bg-accent"
          onClick={() => {
            readPlayingPassage(shell, translations, passage);
            onLeave();
          }}
        >
          {t("Go to playing Bible chapter")}
        </button>
      )}
      {isNative() && (
        <button type="button" className="h-9 rounded-lg border px-3 text-sm hover:bg-accent" onClick={() => onDisplay(!displayFull)}>
          {displayFull ? t("Exit display full screen") : t("Enter display full screen")}
        </button>
      )}
      <button type="button" className="grid h-9 w-9 place-items-center rounded-full hover:bg-accent disabled:opacity-40" aria-label={t("Exit full-screen player")} title={t("Exit full-screen player")} onClick={onLeave}>
        <Minimize2 className="h-4 w-4" />
      </button>
    </div>
  );
}
