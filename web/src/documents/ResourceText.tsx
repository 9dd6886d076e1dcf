// A text, Markdown or EPUB resource drawn into the panel: its section filled in safely as elements,
// its find marks and the scroll it was left at.

import { useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "../preferences/i18n";
import type { FindMatch } from "../reader/findText";
import { extensionOf } from "./documentReader";
import { renderMarkdown } from "../shared/markdown";
import { FindMarkLayer } from "../reader/findMarks";
import { documentText, drawMatches, type DocumentText } from "./resourceFind";
import type { RestoredResourceScroll } from "./resourceSelection";
import type { StudyResourceFull } from "./studyResource";

interface TextProps {
  resource: StudyResourceFull;
  section: number;
  /** Told of the text as it has been drawn, for the find (null once it is gone). */
  onText: (text: DocumentText | null) => void;
  matches: readonly FindMatch[];
  activeMatch: number;
  restore: RestoredResourceScroll | null;
  onRestored: (revision: number) => void;
}

/** What a text resource shows: an EPUB chapter with its heading, Markdown, or the plain text. */
function fillDocument(element: HTMLElement, resource: StudyResourceFull, section: number): void {
  const entry = resource.document?.sections[section];
  if (entry) {
    const prefix = `${entry.title}\n\n`;
    const heading = document.createElement("h2");
    heading.className = "mb-3 font-display text-xl font-semibold";
    heading.textContent = entry.title;
    const body = document.createElement("div");
    body.className = "whitespace-pre-wrap leading-relaxed";
    body.textContent = entry.text.startsWith(prefix) ? entry.text.slice(prefix.length) : entry.text;
    element.replaceChildren(heading, body);
  } else if (["md", "markdown"].includes(extensionOf(resource.name))) {
    element.innerHTML = `<div class="prose-study">${renderMarkdown(resource.text)}</div>`;
  } else {
    const body = document.createElement("div");
    body.className = "whitespace-pre-wrap";
    body.textContent = resource.text;
    element.replaceChildren(body);
  }
}

// The document is put into the page by hand rather than rendered as children, so that the find
// marks can be placed into its text and taken out again without the renderer losing its nodes.
export function ResourceText({ resource, section, onText, matches, activeMatch, restore, onRestored }: TextProps) {
  const { t } = useTranslation();
  const article = useRef<HTMLElement>(null);
  const content = useRef<HTMLDivElement>(null);
  const [text, setText] = useState<DocumentText | null>(null);
  const [layer] = useState(() => new FindMarkLayer({ scroller: () => article.current }));
  const empty = !resource.document?.sections[section] && !resource.text;
  useLayoutEffect(() => {
    const element = content.current;
    if (!element) return;
    fillDocument(element, resource, section);
    const read = documentText(element);
    setText(read);
    onText(read);
    return () => onText(null);
  }, [resource, section, onText]);
  useLayoutEffect(() => {
    const host = content.current;
    if (!text || !host) return;
    const drawn = drawMatches(layer, host, text, matches, activeMatch);
    // The active match in the middle of the pane.
    const box = drawn.activeBox();
    const pane = article.current;
    if (box && pane) {
      const frame = pane.getBoundingClientRect();
      pane.scrollTop += box.top - frame.top - Math.max(0, (pane.clientHeight - box.height) / 2);
      layer.refresh();
    }
    return drawn.undo;
  }, [layer, text, matches, activeMatch]);
  // Once the text is in the page its scroll range is known, and restored progress can be applied.
  useLayoutEffect(() => {
    const pane = article.current;
    if (!text || !restore || !pane) return;
    onRestored(restore.revision);
    pane.scrollTop = restore.progress * Math.max(0, pane.scrollHeight - pane.clientHeight);
  }, [text, restore, onRestored]);
  if (empty) return <p className="p-4 text-sm text-muted-foreground">{t("This file is empty.")}</p>;
  return (
    <article ref={article} tabIndex={0} aria-label={resource.name} data-resource-scroll="" className="min-h-0 flex-1 overflow-auto px-6 py-4 leading-relaxed outline-none focus-visible:ring-2 focus-visible:ring-ring">
      {/* Positioned and isolated for the find marks drawn under its text. */}
      <div ref={content} className="relative isolate" />
    </article>
  );
}
