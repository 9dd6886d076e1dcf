// The verse of the day in an installed Bible when one has the reflection's chapter, else the
// reflection's own World English Bible verse.

import { useEffect, useState } from "react";
import { isNative } from "../../native/bridge";
import { getChapter } from "../../native/commands";
import type { SavedPassage, Translation } from "../../native/types";
import type { Chapter } from "../../reader/content";
import { buildVerseIndex } from "../../reader/verseIndex";
import type { Reflection } from "./daily";

export interface DailyVerse {
  passage: SavedPassage;
  text: string;
  direction: "ltr" | "rtl";
}

/** The Bible to read the verse from: the preferred one when it has the chapter, else the first that does. */
export function verseTranslation(passage: SavedPassage, translations: readonly Translation[], preferredId: number | null): Translation | undefined {
  const eligible = translations.filter((tr) => tr.books.some((b) => b.code === passage.bookCode && b.chapters.includes(passage.chapter)));
  return eligible.find((tr) => tr.id === preferredId) ?? eligible[0];
}

/** The texts of the wanted labels, each found as a label of its own or, for a number, inside a
 * range label such as "4-5"; null when any is missing or blank. Repeated labels count once. */
export function findVerseTexts(texts: ReadonlyMap<string, string>, wanted: readonly string[]): { labels: string[]; texts: string[] } | null {
  const labels: string[] = [];
  const found: string[] = [];
  for (const want of wanted) {
    let label: string | undefined = texts.has(want) ? want : undefined;
    if (label === undefined && /^\d+$/.test(want)) {
      const n = Number(want);
      label = [...texts.keys()].find((key) => {
        const range = /^(\d+)-(\d+)$/.exec(key);
        return range !== null && Number(range[1]) <= n && n <= Number(range[2]);
      });
    }
    const text = label === undefined ? "" : (texts.get(label) ?? "");
    if (label === undefined || text.trim() === "") return null;
    if (labels.includes(label)) continue;
    labels.push(label);
    found.push(text);
  }
  return { labels, texts: found };
}

export function builtInVerse(reflection: Reflection): DailyVerse {
  return { passage: reflection.passage, text: reflection.verseText, direction: "ltr" };
}

/** Loads the reflection's verse from the chosen installed Bible; falls back silently. */
export function useDailyVerse(reflection: Reflection, translations: readonly Translation[], preferredId: number | null): DailyVerse {
  const translation = verseTranslation(reflection.passage, translations, preferredId);
  const [loaded, setLoaded] = useState<{ key: string; verse: DailyVerse } | null>(null);
  const key = translation ? `${reflection.id}/${translation.id}` : "";
  useEffect(() => {
    if (!translation || !isNative()) return;
    let live = true;
    const { bookCode, chapter, verses } = reflection.passage;
    getChapter<Chapter>({ translationId: translation.id, bookCode, chapter }).then(
      (content) => {
        const found = findVerseTexts(buildVerseIndex(content.content).texts, verses);
        if (!live || !found) return;
        const book = translation.books.find((b) => b.code === bookCode);
        setLoaded({
          key: `${reflection.id}/${translation.id}`,
          verse: {
            passage: { abbreviation: translation.abbreviation, language: translation.language, bookCode, bookName: book?.name ?? reflection.passage.bookName, chapter, verses: found.labels },
            text: found.texts.join("\n"),
            direction: translation.direction === "rtl" ? "rtl" : "ltr",
          },
        });
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [translation, reflection]);
  return loaded && loaded.key === key ? loaded.verse : builtInVerse(reflection);
}
