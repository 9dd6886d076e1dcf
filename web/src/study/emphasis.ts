// The emphasis of a study text, as the native study commands answer it beside the text: a
// record's "emphasis" maps a field name to stretches [from, to, style] of that field's text,
// counted in UTF-16 code units (the unit of a JavaScript string's indexes), style "italic" or
// "bold". The texts themselves are plain.

export type EmphasisStyle = "italic" | "bold";
export type EmphasisSpan = [number, number, EmphasisStyle];
/** The emphasis member of a study record: stretches per field, only fields that have any. */
export type Emphasis<Field extends string> = Partial<Record<Field, EmphasisSpan[]>>;

export interface EmphasisRun {
  from: number;
  text: string;
  italic: boolean;
  bold: boolean;
}

function isSpan(value: unknown, length: number): value is EmphasisSpan {
  if (!Array.isArray(value) || value.length !== 3) return false;
  const [from, to, style] = value as unknown[];
  return (
    Number.isInteger(from) &&
    Number.isInteger(to) &&
    (from as number) >= 0 &&
    (from as number) < (to as number) &&
    (to as number) <= length &&
    (style === "italic" || style === "bold")
  );
}

/** The stretches of one field that fit its text; anything else in the reply is left out. */
export function emphasisOf(emphasis: unknown, field: string, text: string): EmphasisSpan[] {
  if (!emphasis || typeof emphasis !== "object") return [];
  const spans = (emphasis as Record<string, unknown>)[field];
  if (!Array.isArray(spans)) return [];
  return spans.filter((span): span is EmphasisSpan => isSpan(span, text.length));
}

/** The part [from, to) of the text cut where any stretch starts or ends, each run with the
 * emphasis that covers it. */
export function emphasisRuns(text: string, spans: readonly EmphasisSpan[], from = 0, to = text.length): EmphasisRun[] {
  const cuts = new Set<number>([from, to]);
  for (const [start, end] of spans) {
    if (start > from && start < to) cuts.add(start);
    if (end > from && end < to) cuts.add(end);
  }
  const points = [...cuts].sort((a, b) => a - b);
  const runs: EmphasisRun[] = [];
  for (let i = 0; i + 1 < points.length; ++i) {
    const [start, end] = [points[i], points[i + 1]];
    const covered = (style: EmphasisStyle) => spans.some(([a, b, s]) => s === style && a <= start && end <= b);
    runs.push({ from: start, text: text.slice(start, end), italic: covered("italic"), bold: covered("bold") });
  }
  return runs;
}
