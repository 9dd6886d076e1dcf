// The word-study attachment as a block of the note editors: its card (reference and source,
// the word with its headword, Strong's entry and English phrase, and collapsed word details and
// sources), its HTML copy and its plain text.

import { Node } from "@tiptap/core";
import { NodeViewWrapper, ReactNodeViewRenderer, type ReactNodeViewProps } from "@tiptap/react";
import { useTranslation } from "../preferences/i18n";
import { checkWordStudy, INVALID_WORD_STUDY, sourceLabel, wordStudyText, type WordStudyData } from "./wordStudy";

export function WordStudyCard({ data, selected = false }: { data: unknown; selected?: boolean }) {
  const { t } = useTranslation();
  const record: WordStudyData | null = checkWordStudy(data);
  const frame = `my-2 flex flex-col gap-1 rounded-lg border bg-muted p-3 text-sm ${selected ? "border-primary ring-2 ring-primary/40" : "border-border"}`;
  if (!record) return <div className={frame} role="alert">{t(INVALID_WORD_STUDY)}</div>;
  return (
    <div className={frame}>
      <p className="text-xs font-medium text-muted-foreground">{`${record.reference} · ${sourceLabel(record)}`}</p>
      <p>
        <span lang="grc" className="font-serif text-lg">{record.word}</span>
        {" · "}
        <span lang="grc">{record.lemma}</span>
        {record.strongs && ` · ${record.strongs}`}
        {record.definition && ` — ${record.definition}`}
      </p>
      {record.englishPhrase && <p>{`BSB: “${record.englishPhrase}”`}</p>}
      <details>
        <summary className="cursor-pointer">{t("Word details")}</summary>
        <p lang="grc" dir="ltr" className="mt-1 font-serif">{record.greekText}</p>
        {record.details.map((detail, i) => (
          <p key={i} className="whitespace-pre-line">{detail}</p>
        ))}
      </details>
      <details>
        <summary className="cursor-pointer">{t("Sources")}</summary>
        {record.sources.map((source, i) => (
          <p key={i} className="whitespace-pre-line break-words text-xs">{source}</p>
        ))}
      </details>
    </div>
  );
}

function WordStudyView({ node, selected }: ReactNodeViewProps) {
  return (
    <NodeViewWrapper data-word-study-context="" contentEditable={false}>
      <WordStudyCard data={node.attrs.data} selected={selected} />
    </NodeViewWrapper>
  );
}

function jsonAttribute(element: HTMLElement): Record<string, unknown> | null {
  try {
    const value = JSON.parse(element.getAttribute("data-word-study-context") ?? "");
    return typeof value === "object" && value !== null && !Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}

export const WordStudyContext = Node.create({
  name: "wordStudyContext",
  group: "block",
  atom: true,
  selectable: true,
  marks: "",
  addAttributes: () => ({ data: { default: null, renderHTML: () => ({}), parseHTML: () => null } }),
  parseHTML: () => [
    {
      tag: "section[data-word-study-context]",
      getAttrs: (element) => {
        const data = jsonAttribute(element as HTMLElement);
        return data ? { data } : false;
      },
    },
  ],
  renderHTML: ({ node }) => [
    "section",
    { "data-word-study-context": JSON.stringify(node.attrs.data), class: "my-2 whitespace-pre-line rounded-lg border border-border bg-muted p-3 text-sm" },
    wordStudyText(node.attrs.data),
  ],
  renderText: ({ node }) => wordStudyText(node.attrs.data),
  addNodeView: () => ReactNodeViewRenderer(WordStudyView),
});
