// A plain study text drawn with the emphasis its record gives beside it: italic as <em>, bold
// as <strong>.

import { Fragment, type ReactNode } from "react";
import { emphasisRuns, type EmphasisRun, type EmphasisSpan } from "./emphasis";

function drawn(run: EmphasisRun): ReactNode {
  let node: ReactNode = run.text;
  if (run.italic) node = <em>{node}</em>;
  if (run.bold) node = <strong>{node}</strong>;
  return node;
}

/** The runs of [from, to) of the text; plain runs are bare text. */
export function EmphasisRuns({ text, spans, from = 0, to = text.length }: { text: string; spans: readonly EmphasisSpan[]; from?: number; to?: number }) {
  if (spans.length === 0) return <>{text.slice(from, to)}</>;
  return (
    <>
      {emphasisRuns(text, spans, from, to).map((run) => (
        <Fragment key={run.from}>{drawn(run)}</Fragment>
      ))}
    </>
  );
}
