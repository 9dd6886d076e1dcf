// Verses shown inside the study pane (a cross reference's passage) act like verses of the
// reader: each is a toggle that opens the reader's verse menu for it, and each carries the
// user's highlight colour for that verse.

import { useMemo, useState, type ReactNode } from "react";
import { usePagePalette } from "../../preferences/ThemeProvider";
import { cssColor } from "../../reading-settings/palette";
import { highlightLook } from "../../reading-settings/legibility";
import type { VerseActionCallbacks } from "../../reader/SelectionBar";
import { VerseContextMenu, type VerseMenuTarget } from "../../reader/VerseContextMenu";
import type { SelectedVerse } from "../../reader/verseActions";
import { highlightKey, type HighlightStore } from "../../stores/highlightStore";
import { useStore } from "../../stores/store";
import { useStudyToolsOffered } from "./studyOffer";

/** What a study view needs to offer the verse menu: the reader's actions and the highlights. */
export interface StudyVerseActions extends VerseActionCallbacks {
  highlights: HighlightStore;
}

export interface StudyVerseItem {
  verse: SelectedVerse;
  /** The verse number as the passage shows it ("4:2", "Acts 1:1"). */
  number: ReactNode;
}

const shownKey = (verse: SelectedVerse) => highlightKey(verse);

/** The verses as menu toggles; the menu opens under the verse it belongs to. */
export function StudyVerseList({ items, actions, empty }: { items: readonly StudyVerseItem[]; actions: StudyVerseActions; empty: string }) {
  const highlightState = useStore(actions.highlights);
  const offered = useStudyToolsOffered();
  const page = usePagePalette();
  const [menu, setMenu] = useState<(VerseMenuTarget & { key: string }) | null>(null);
  const tokens = useMemo(() => {
    const map = new Map<string, string>();
    for (const entry of highlightState.highlights) {
      const key = highlightKey(entry);
      if (!map.has(key)) map.set(key, entry.color);
    }
    return map;
  }, [highlightState.highlights]);
  // The menu acts on one verse; its colour lookup goes by that verse's whole address.
  const menuVerse = menu?.verses[0];
  const colorOf = (label: string) => (menuVerse && menuVerse.verse === label ? tokens.get(shownKey(menuVerse)) : undefined);

  return (
    <>
      <div className="flex flex-col gap-1 text-sm">
        {items.map(({ verse, number }) => {
          const key = shownKey(verse);
          const token = tokens.get(key);
          const look = token ? (page ? highlightLook(token, page) : { background: cssColor(token), color: undefined }) : undefined;
          return (
            <button
              key={key}
              type="button"
              aria-pressed={menu?.key === key}
              aria-haspopup="menu"
              data-study-verse={key}
              className="rounded-md px-1 text-left hover:bg-accent/60 aria-pressed:bg-accent"
              onClick={(event) => {
                const box = event.currentTarget.getBoundingClientRect();
                setMenu(menu?.key === key ? null : { key, x: box.left, y: box.bottom, verses: [verse] });
              }}
            >
              <sup className="mr-1 font-medium">{number}</sup>
              {verse.text ? (
                <mark data-highlight={token ? key : undefined} className="rounded-[0.2em] text-inherit [box-decoration-break:clone]" style={{ background: look?.background ?? "transparent", color: look?.color }}>
                  {verse.text}
                </mark>
              ) : (
                <span className="italic text-muted-foreground">{empty}</span>
              )}
            </button>
          );
        })}
      </div>
      <VerseContextMenu
        {...actions}
        studyToolsOffered={actions.studyToolsOffered?.filter((tool) => offered.includes(tool)) ?? offered}
        target={menu}
        highlights={highlightState}
        colorOf={colorOf}
        onClose={() => setMenu(null)}
        onApplyColor={(verses, color) => actions.highlights.saveMany(verses, color)}
        onDone={() => setMenu(null)}
      />
    </>
  );
}
