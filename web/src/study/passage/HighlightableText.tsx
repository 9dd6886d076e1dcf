// A study text the user can highlight: the "Highlight" button beside it offers the highlight
// colours for the selected part of the text (the whole text without a selection), and removing
// or clearing what is marked.

import { useEffect, useRef, useState } from "react";
import { errorText } from "../../native/errors";
import { fill, useTranslation } from "../../preferences/i18n";
import { builtInColors, cssColor } from "../../reading-settings/palette";
import type { EmphasisSpan } from "../emphasis";
import { EmphasisRuns } from "../EmphasisText";
import {
  applyStudyHighlight,
  highlightRuns,
  readStudyHighlights,
  studyHighlightKey,
  writeStudyHighlights,
  type StudyHighlight,
} from "./studyHighlights";

/** The selection as character offsets from the start of the element, when it lies inside it. */
function selectionIn(element: HTMLElement): { from: number; to: number } | null {
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return null;
  const range = selection.getRangeAt(0);
  if (!element.contains(range.startContainer) || !element.contains(range.endContainer)) return null;
  const before = document.createRange();
  before.selectNodeContents(element);
  before.setEnd(range.startContainer, range.startOffset);
  const from = before.toString().length;
  const to = from + range.toString().length;
  return to > from ? { from, to } : null;
}

export function HighlightableText({
  identity,
  text,
  label,
  className = "",
  emphasis = [],
}: {
  identity: string;
  text: string;
  label: string;
  className?: string;
  /** The text's emphasised stretches, drawn inside the highlight runs. */
  emphasis?: readonly EmphasisSpan[];
}) {
  const { t } = useTranslation();
  const [ranges, setRanges] = useState<StudyHighlight[]>(() => readStudyHighlights(identity, text));
  const [open, setOpen] = useState(false);
  const [chosen, setChosen] = useState<{ from: number; to: number } | null>(null);
  const [failure, setFailure] = useState("");
  const body = useRef<HTMLSpanElement>(null);
  // The selection as it was when the button was pressed (pressing may clear it).
  const pressed = useRef<{ from: number; to: number } | null>(null);

  useEffect(() => {
    setRanges(readStudyHighlights(identity, text));
    const key = studyHighlightKey(identity);
    const changed = (event: StorageEvent) => {
      if (event.key === key) setRanges(readStudyHighlights(identity, text));
    };
    window.addEventListener("storage", changed);
    return () => window.removeEventListener("storage", changed);
  }, [identity, text]);

  const apply = (color: string | null) => {
    const { from, to } = chosen ?? { from: 0, to: text.length };
    try {
      writeStudyHighlights(identity, text, color === null && !chosen ? [] : applyStudyHighlight(ranges, from, to, color));
      setFailure("");
      setOpen(false);
    } catch (error) {
      setFailure(errorText(error));
    }
  };

  return (
    <span className={`inline ${className}`}>
      <span ref={body}>
        {highlightRuns(text, ranges).map((run) =>
          run.color ? (
            <mark
              key={run.from}
              style={{ backgroundColor: cssColor(run.color) ?? undefined, color: "inherit" }}
              onClick={() => {
                const selection = window.getSelection();
                const node = body.current?.querySelector(`mark[data-from="${run.from}"]`);
                if (selection && node) selection.selectAllChildren(node);
              }}
              data-from={run.from}
            >
              <EmphasisRuns text={text} spans={emphasis} from={run.from} to={run.from + run.text.length} />
            </mark>
          ) : (
            <span key={run.from}>
              <EmphasisRuns text={text} spans={emphasis} from={run.from} to={run.from + run.text.length} />
            </span>
          ),
        )}
      </span>
      <button
        type="button"
        className="ml-1 rounded px-1 text-xs text-muted-foreground hover:bg-accent"
        aria-label={fill(t("Highlight · {label}"), { label })}
        aria-expanded={open}
        onPointerDown={() => {
          pressed.current = body.current && selectionIn(body.current);
        }}
        onClick={() => {
          if (!open) setChosen(pressed.current ?? (body.current && selectionIn(body.current)));
          pressed.current = null;
          setOpen((value) => !value);
        }}
      >
        {t("Highlight")}
      </button>
      {open && (
        <span role="group" aria-label={fill(t("Highlight · {label}"), { label })} className="ml-1 inline-flex flex-wrap items-center gap-1 align-middle">
          {builtInColors.map((color) => (
            <button
              key={color.value}
              type="button"
              aria-label={t(color.name)}
              className="h-5 w-5 rounded-full border border-border"
              style={{ backgroundColor: cssColor(color.value) ?? undefined }}
              onClick={() => apply(color.value)}
            />
          ))}
          {ranges.length > 0 && (
            <button type="button" className="rounded border border-border px-1 text-xs" onClick={() => apply(null)}>
              {chosen ? t("Remove highlight") : t("Clear highlights")}
            </button>
          )}
        </span>
      )}
      {failure && <span role="alert" className="ml-1 text-xs text-destructive">{failure}</span>}
    </span>
  );
}
