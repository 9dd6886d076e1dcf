// A note's passage citations as buttons: each follows its passage through the open editor, and
// while one is being opened every citation of that note reads "Opening passage…".

import { createContext, useContext } from "react";
import { NodeViewWrapper, type ReactNodeViewProps } from "@tiptap/react";
import { fill, useTranslation } from "../preferences/i18n";
import { citationDisplayText } from "./noteDocument";

export interface PassageFollow {
  opening: boolean;
  follow(attributes: Record<string, unknown>): void;
}

export const PassageFollowContext = createContext<PassageFollow | null>(null);

export function PassageCitationButton({ attributes, className }: { attributes: Record<string, unknown>; className: string }) {
  const { t } = useTranslation();
  const follow = useContext(PassageFollowContext);
  const text = citationDisplayText(attributes);
  const opening = !!follow?.opening;
  return (
    <button
      type="button"
      contentEditable={false}
      className={className}
      aria-label={opening ? t("Opening passage…") : fill(t("Open {reference}"), { reference: text })}
      aria-busy={opening || undefined}
      disabled={opening}
      onClick={() => follow?.follow(attributes)}
    >
      {text}
    </button>
  );
}

/** The basic editor's node view of a passage citation. */
export function PassageCitationView({ node }: ReactNodeViewProps) {
  return (
    <NodeViewWrapper as="span" className="inline">
      <PassageCitationButton attributes={node.attrs} className="note-atom mx-0.5 inline rounded-md border border-border bg-muted px-1.5 py-0.5 text-[0.92em] text-primary cursor-pointer disabled:cursor-progress" />
    </NodeViewWrapper>
  );
}
