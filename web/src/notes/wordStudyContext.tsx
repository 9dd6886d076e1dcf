// The word-study attachment as a block of the note editors: its card (reference and source,
// the word with its headword, Strong's entry and English phrase, and collapsed word details and
// sources), its HTML copy and its plain text.

import { Node } from "@tiptap/core";
import { NodeViewWrapper, ReactNodeViewRenderer, type ReactNodeViewProps } from "@tiptap/react";
import { useState } from "react";
import { isNative, opener } from "../native/bridge";
import { errorText } from "../native/errors";
import { useTranslation } from "../preferences/i18n";
import { checkedAddress } from "./markdown";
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
          <SourceText key={i} text={source} />
        ))}
      </details>
    </div>
  );
}

/** A source statement cut into text and https addresses; punctuation that ends a sentence after
 * an address (".", ",", ";") stays outside it. An address the link rule refuses stays text. */
export function sourcePieces(text: string): Array<{ text: string; url?: string }> {
  const pieces: Array<{ text: string; url?: string }> = [];
  const pushText = (part: string) => {
    if (!part) return;
    const last = pieces[pieces.length - 1];
    if (last && !last.url) last.text += part;
    else pieces.push({ text: part });
  };
  let at = 0;
  for (const found of text.matchAll(/https:\/\/[^\s]+/g)) {
    const address = found[0].replace(/[.,;]+$/, "");
    const url = checkedAddress(address);
    pushText(text.slice(at, found.index));
    if (url) pieces.push({ text: address, url });
    else pushText(address);
    at = found.index + address.length;
  }
  pushText(text.slice(at));
  return pieces;
}

/** A source statement whose addresses are links. In the native host a link opens through the
 * host's link opener (the system browser) and a failure is shown under the text. */
function SourceText({ text }: { text: string }) {
  const { t } = useTranslation();
  const [failure, setFailure] = useState("");
  const open = (event: React.MouseEvent, url: string) => {
    if (!isNative()) return;
    event.preventDefault();
    setFailure("");
    opener.openUrl(url).catch((error) => setFailure(t(errorText(error))));
  };
  return (
    <div className="text-xs">
      <p className="whitespace-pre-line break-words">
        {sourcePieces(text).map((piece, i) =>
          piece.url ? (
            <a key={i} href={piece.url} target="_blank" rel="noopener noreferrer" className="text-primary underline" onClick={(event) => open(event, piece.url!)}>
              {piece.text}
            </a>
          ) : (
            piece.text
          ),
        )}
      </p>
      {failure && <p role="alert" className="text-destructive">{failure}</p>}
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
