// The chapter text view: renders a chapter's stored USX tree as readable text (verse numbers,
// headings, poetry, tables, footnotes and cross references, highlight colours, note markers and
// find marks). Every text from the Bible file is rendered as React text, never as HTML.
// It stays over 500 lines for a reason: it is one recursive renderer over the USX tree, whose
// element, paragraph, note-marker, reference and footnote parts call one another with one context.

import { Fragment, memo, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import { Popover } from "@base-ui/react/popover";
import { Hint } from "../shared/Hint";
import StickyNote from "lucide-react/icons/sticky-note";
import type { Note } from "../native/types";
import { fill, shownError, useTranslation } from "../preferences/i18n";
import { isHeadingStyle, plainText, styleOf, type ContentNode, type ElementNode, type TextNode } from "./content";
import type { FindMatch, SearchText } from "./findText";
import { parseReference } from "./referenceResolver";
import type { VerseIndex } from "./verseIndex";
import type { HighlightLook } from "../reading-settings/legibility";

export interface DisplaySwitches {
  verseNumbers: boolean;
  headings: boolean;
  redLetter: boolean;
  footnotes: boolean;
  noteMarkers: boolean;
  showHighlights: boolean;
}

/** What the text view knows of the chapter it shows. */
export interface ChapterLocation {
  translationId: number;
  bookCode: string;
  chapter: number;
  bookName: string;
  abbreviation: string;
  direction: string;
  language: string;
}

export interface ChapterTextProps {
  nodes: readonly ContentNode[];
  display: DisplaySwitches;
  index: VerseIndex;
  search: SearchText;
  matches: readonly FindMatch[];
  activeMatch: number;
  anchorPrefix: string;
  location: ChapterLocation | null;
  /** Verse label → CSS colour, for the verses whose highlight is drawn. */
  colors: ReadonlyMap<string, HighlightLook>;
  selection: ReadonlySet<string>;
  selectedVerse?: string;
  arrivalVerse?: string | null;
  /** The verse a recording is reading (its label in this text), marked while it plays. */
  audioVerse?: string | null;
  /** The colour behind the verse just arrived at, while it is marked (the other verses are drawn
   * as always: the chapter stays readable around it). */
  arrivalMark?: string | null;
  notesByVerse?: ReadonlyMap<string, Note[]>;
  onOpenNote?: (note: Note) => void;
  /** Given in study mode: opens a cross reference. */
  onOpenReference?: (reference: string) => Promise<void>;
  onToggleVerse?: (label: string) => void;
  /** Called after every commit of the text (its text nodes may be new): the find ranges drawn
   * over it are made again. */
  onCommit?: () => void;
}

interface Context extends ChapterTextProps {
  t: (text: string) => string;
  referencesEnabled: boolean;
  /** Global number of the first entry of `matches` (a block receives only its own matches). */
  matchBase: number;
  /** Set inside red-letter text: a highlight there draws it in its red-letter colour. */
  redLetterText?: boolean;
}

const charClasses: Record<string, string> = {
  it: "italic", add: "italic", bk: "italic", qt: "italic", fq: "italic", fqa: "italic", k: "italic",
  bd: "font-semibold", bdit: "font-semibold italic", fr: "font-semibold", xo: "font-semibold",
  nd: "[font-variant:small-caps]",
  va: "align-super text-[0.6em] text-muted-foreground", vp: "align-super text-[0.6em] text-muted-foreground",
};

/** Paragraphs out of view skip layout and painting, which keeps long chapters quick to change. */
const lazy = "[content-visibility:auto] [contain-intrinsic-size:auto_4em]";

const poetryLevel = (style: string): number | null => {
  const found = /^(?:q|iq|li|ili)(\w*?)(\d*)$/.exec(style);
  if (!found) return null;
  return Math.min(found[2] ? Number(found[2]) : 1, 5);
};

/** The first match whose end lies after `start` (matches are in order and do not overlap). */
function firstMatchAfter(matches: readonly FindMatch[], start: number): number {
  let low = 0;
  let high = matches.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (matches[middle].end <= start) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** The node's text split at the find matches it covers. */
function textPieces(node: TextNode, ctx: Context): ReactNode {
  const span = ctx.search.spans.get(node);
  if (!span || ctx.matches.length === 0) return node.text;
  let at = firstMatchAfter(ctx.matches, span.start);
  if (at >= ctx.matches.length || ctx.matches[at].start >= span.end) return node.text;
  const pieces: ReactNode[] = [];
  let offset = span.start;
  for (; at < ctx.matches.length && ctx.matches[at].start < span.end; at += 1) {
    const match = ctx.matches[at];
    const from = Math.max(match.start, span.start);
    const to = Math.min(match.end, span.end);
    if (from > offset) pieces.push(node.text.slice(offset - span.start, from - span.start));
    const number = ctx.matchBase + at;
    const active = number === ctx.activeMatch;
    pieces.push(
      <mark
        key={`m${number}-${from}`}
        data-find-match={number}
        data-find-active={active ? "" : undefined}
        className={active ? "rounded-sm bg-[var(--find-mark-active)] text-inherit ring-2 ring-[var(--find-ring)]" : "rounded-sm bg-[var(--find-mark)] text-inherit"}
      >
        {node.text.slice(from - span.start, to - span.start)}
      </mark>,
    );
    offset = to;
  }
  if (offset < span.end) pieces.push(node.text.slice(offset - span.start));
  return pieces;
}

function renderText(node: TextNode, key: string, ctx: Context): ReactNode {
  const label = ctx.index.labels.get(node);
  // Where the text lies in the find text, for the find marks' ranges.
  const span = ctx.search.spans.get(node);
  const at = span ? { "data-find-at": span.start, "data-find-length": span.end - span.start } : undefined;
  if (label === undefined) return <span key={key} {...at}>{textPieces(node, ctx)}</span>;
  const color = ctx.display.showHighlights ? ctx.colors.get(label) : undefined;
  const selected = ctx.selection.has(label);
  const arrived = ctx.arrivalVerse === label;
  // A highlighted verse keeps its colour and is outlined instead.
  const marked = arrived && !!ctx.arrivalMark;
  const markStyle = marked && !color ? { background: ctx.arrivalMark! } : undefined;
  const classes = [
    ctx.location ? "cursor-pointer" : "",
    selected ? "underline decoration-dotted decoration-2 underline-offset-4" : "",
    arrived ? "eluvora-arrival-verse" : "",
    marked ? "rounded-[0.2em] transition-colors [box-decoration-break:clone]" : "",
    marked && color ? "outline-2 outline-offset-2 outline-primary" : "",
    ctx.audioVerse === label ? "rounded-[0.2em] bg-primary/15 transition-colors" : "",
  ].join(" ");
  const content = textPieces(node, ctx);
  return (
    <span key={key} {...at} data-verse={label} data-selected={selected ? "" : undefined} data-audio-verse={ctx.audioVerse === label ? "" : undefined} data-arrival-mark={marked ? "" : undefined} className={classes} style={markStyle}>
      {color ? (
        <mark data-highlight={label} className="rounded-[0.2em] px-[0.12em] [box-decoration-break:clone]" style={{ background: color.background, color: ctx.redLetterText ? (color.redLetter ?? color.color) : color.color }}>
          {content}
        </mark>
      ) : (
        content
      )}
    </span>
  );
}

/** A verse's number (a button that selects the verse, in a chapter) and its note marker, as
 * keyed siblings for the list they stand in: plain elements rather than a component of their
 * own, since a long chapter has hundreds of them. */
function verseNumberParts(node: ElementNode, key: string, ctx: Context): ReactNode[] {
  const number = node.attributes.number;
  if (node.attributes.eid !== undefined || !number) return [];
  const { location, display, t } = ctx;
  const current = ctx.selectedVerse === number;
  const notes = display.noteMarkers ? ctx.notesByVerse?.get(number) : undefined;
  const reference = location ? `${location.bookName} ${location.chapter}:${number}` : number;
  const numberClass = `mx-[0.15em] align-super text-[0.62em] font-semibold ${current ? "text-primary underline" : "text-muted-foreground"}`;
  const parts: ReactNode[] = [
    <sup key={key} id={`${ctx.anchorPrefix}-verse-${number}`} data-verse-number={number} data-current={current ? "" : undefined} className={display.verseNumbers ? "" : "sr-only"}>
      {location ? (
        <button
          type="button"
          data-verse-number-button={number}
          tabIndex={-1}
          className={`${numberClass} inline-block rounded px-[0.15em] py-[0.1em] leading-none hover:bg-accent focus-visible:outline-2`}
          aria-label={fill(t("Select {reference}"), { reference })}
          aria-pressed={ctx.selection.has(number)}
          onClick={(event) => {
            event.stopPropagation();
            ctx.onToggleVerse?.(number);
          }}
        >
          {number}
        </button>
      ) : (
        <span className={numberClass}>{number}</span>
      )}
    </sup>,
  ];
  if (notes && notes.length > 0) parts.push(<NoteMarker key={`${key}n`} notes={notes} reference={reference} ctx={ctx} />);
  return parts;
}

/** The arrow keys, Home and End move between the buttons of a list of notes. */
function moveInList(event: React.KeyboardEvent<HTMLElement>) {
  const buttons = [...event.currentTarget.querySelectorAll<HTMLButtonElement>("button:not(:disabled)")];
  const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
  const next = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: buttons.length - 1 }[event.key];
  if (next === undefined || at < 0) return;
  event.preventDefault();
  buttons[Math.min(buttons.length - 1, Math.max(0, next))]?.focus();
}

function NoteMarker({ notes, reference, ctx }: { notes: Note[]; reference: string; ctx: Context }) {
  const { t } = ctx;
  const noteButton = (note: Note, lines: string) => {
    const noteTitle = note.title || t("Untitled note");
    return (
      <button type="button" className="w-full rounded-lg px-2 py-1.5 text-left hover:bg-accent" aria-label={fill(t("Open note “{title}”"), { title: noteTitle })} onClick={() => ctx.onOpenNote?.(note)}>
        <span className="block font-medium">{noteTitle}</span>
        <span className={`${lines} text-muted-foreground`}>{note.plainText}</span>
      </button>
    );
  };
  const preview = (
    <div data-note-preview="">
      {notes.length > 1 && <p className="mb-1 text-xs font-semibold text-muted-foreground">{fill(t("{count} notes"), { count: notes.length })}</p>}
      <ul className="flex flex-col gap-1">
        {notes.slice(0, 2).map((note) => (
          <li key={note.id}>{noteButton(note, "line-clamp-2")}</li>
        ))}
      </ul>
    </div>
  );
  const markerClass = "mx-[0.1em] inline-grid h-[1.2em] min-w-[1.2em] place-items-center rounded-full bg-primary/10 px-[0.2em] align-super text-[0.55em] text-primary hover:bg-primary/20";
  if (notes.length === 1) {
    return (
      <Hint text={preview} preview>
        <button type="button" data-verse-action="" className={markerClass} aria-label={fill(t("Open note for {reference}"), { reference })} onClick={() => ctx.onOpenNote?.(notes[0])}>
          <StickyNote className="h-[1em] w-[1em]" aria-hidden />
        </button>
      </Hint>
    );
  }
  return (
    <Popover.Root>
      <Hint text={preview} preview>
        <Popover.Trigger data-verse-action="" className={markerClass} aria-label={fill(t("Open {count} notes for {reference}"), { count: notes.length, reference })}>
          {notes.length}
        </Popover.Trigger>
      </Hint>
      <Popover.Portal>
        <Popover.Positioner sideOffset={6} className="z-50">
          <Popover.Popup className="w-72 rounded-xl border border-border bg-popover p-3 text-sm text-popover-foreground shadow-xl">
            <Popover.Title className="mb-2 font-semibold">{t("Notes on this verse")}</Popover.Title>
            <ul className="flex flex-col gap-1" onKeyDown={moveInList}>
              {notes.map((note) => (
                <li key={note.id}>{noteButton(note, "line-clamp-2")}</li>
              ))}
            </ul>
          </Popover.Popup>
        </Popover.Positioner>
      </Popover.Portal>
    </Popover.Root>
  );
}

function ReferenceLink({ reference, children, ctx, onOpened }: { reference: string; children: ReactNode; ctx: Context; onOpened?: () => void }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  return (
    <>
      <button
        type="button"
        data-verse-action=""
        disabled={busy}
        className="text-primary underline decoration-dotted underline-offset-2 hover:decoration-solid disabled:opacity-60"
        aria-label={fill(ctx.t("Open {reference} in study pane"), { reference })}
        onClick={async () => {
          setBusy(true);
          setError("");
          try {
            await ctx.onOpenReference!(reference);
            onOpened?.();
          } catch (failure) {
            setError(shownError(failure, ctx.t));
          } finally {
            setBusy(false);
          }
        }}
      >
        {children}
      </button>
      {error && (
        <span role="alert" className="ml-1 rounded bg-destructive/10 px-1 text-[0.8em] text-destructive">
          {error}
        </span>
      )}
    </>
  );
}

function Footnote({ node, ctx }: { node: ElementNode; ctx: Context }) {
  const [open, setOpen] = useState(false);
  const label = ctx.t(styleOf(node).startsWith("x") ? "Cross-reference" : "Footnote");
  const text = plainText(node.children).replace(/\s+/g, " ").trim();
  const inner: Context = { ...ctx, index: { labels: new Map(), texts: new Map(), order: [] }, matches: [], matchBase: 0 };
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Hint
        preview
        text={
          <span className="block" data-footnote-preview="">
            <span className="block font-sans text-xs font-semibold tracking-wide text-muted-foreground uppercase">{label}</span>
            <span className="line-clamp-4">{text}</span>
          </span>
        }
      >
        <Popover.Trigger data-verse-action="" className="mx-[0.1em] align-super text-[0.62em] font-semibold text-primary hover:underline" aria-label={label}>
          {node.attributes.caller && node.attributes.caller !== "+" && node.attributes.caller !== "-" ? node.attributes.caller : "*"}
        </Popover.Trigger>
      </Hint>
      <Popover.Portal>
        <Popover.Positioner sideOffset={6} className="z-50">
          <Popover.Popup className="max-w-sm rounded-xl border border-border bg-popover p-3 font-[family-name:var(--reading-font-family)] text-sm text-popover-foreground shadow-xl">
            <Popover.Title className="mb-1 font-sans text-xs font-semibold tracking-wide text-muted-foreground uppercase">{label}</Popover.Title>
            <div>{renderNodes(node.children, "fn", inner, () => setOpen(false))}</div>
          </Popover.Popup>
        </Popover.Positioner>
      </Popover.Portal>
    </Popover.Root>
  );
}

/** Splits a cross-reference text at ";" (keeping the separators); readable pieces become links. */
function referencePieces(text: string, key: string, ctx: Context, onOpened?: () => void): ReactNode[] {
  return text.split(/(;)/).map((piece, index) => {
    const reference = piece.trim();
    if (piece !== ";" && reference && parseReference(reference)) {
      const lead = piece.slice(0, piece.indexOf(reference));
      return (
        <span key={`${key}-${index}`}>
          {lead}
          <ReferenceLink reference={reference} ctx={ctx} onOpened={onOpened}>
            {reference}
          </ReferenceLink>
          {piece.slice(lead.length + reference.length)}
        </span>
      );
    }
    return piece;
  });
}

function renderElement(node: ElementNode, key: string, ctx: Context, onOpened?: () => void): ReactNode {
  const style = styleOf(node);
  const children = () => renderNodes(node.children, key, ctx, onOpened);
  switch (node.tag) {
    case "verse": {
      const parts = verseNumberParts(node, key, ctx);
      return parts.length > 0 ? <Fragment key={key}>{parts}</Fragment> : null;
    }
    case "chapter":
    case "ms":
      return null;
    case "note":
      return ctx.display.footnotes ? <Footnote key={key} node={node} ctx={ctx} /> : null;
    case "optbreak":
      return <wbr key={key} />;
    case "ref":
      if (ctx.referencesEnabled && node.attributes.loc) {
        return (
          <ReferenceLink key={key} reference={node.attributes.loc} ctx={ctx} onOpened={onOpened}>
            {children()}
          </ReferenceLink>
        );
      }
      return <span key={key}>{children()}</span>;
    case "char": {
      if (ctx.referencesEnabled && (style === "xt" || style === "ft") && node.children.every((child) => child.type === "text")) {
        const text = node.children.map((child) => (child as TextNode).text).join("");
        if (style === "xt" || text.split(";").some((piece) => parseReference(piece.trim()))) {
          return <span key={key}>{referencePieces(text, key, ctx, onOpened)}</span>;
        }
      }
      const red = style === "wj" && ctx.display.redLetter;
      return (
        <span key={key} className={`${charClasses[style] ?? ""} ${red ? "text-red-700 dark:text-red-300" : ""}`} data-red-letter={red ? "" : undefined}>
          {red && !ctx.redLetterText ? renderNodes(node.children, key, { ...ctx, redLetterText: true }, onOpened) : children()}
        </span>
      );
    }
    case "para":
      return renderPara(style, key, ctx, children);
    case "table":
      return (
        <div key={key} className="my-[var(--reading-paragraph-spacing)] overflow-x-auto" data-block="">
          <table className="border-collapse text-[0.92em]">
            <tbody>{renderNodes(node.children.filter((child) => child.type !== "text" || child.text.trim() !== ""), key, ctx, onOpened)}</tbody>
          </table>
        </div>
      );
    case "row":
      return <tr key={key}>{renderNodes(node.children.filter((child) => child.type !== "text" || child.text.trim() !== ""), key, ctx, onOpened)}</tr>;
    case "cell": {
      const span = Math.min(Number(node.attributes.colspan) || 1, 12);
      const Cell = style.startsWith("th") ? "th" : "td";
      return (
        <Cell key={key} colSpan={span} data-block="" className={`border border-border px-2 py-1 align-top ${style.startsWith("th") ? "font-bold" : "font-normal"} ${style.includes("r") ? "text-end" : "text-start"}`}>
          {children()}
        </Cell>
      );
    }
    case "figure":
      return (
        <figure key={key} className="my-4 rounded-lg border border-border p-3 text-center">
          <figcaption data-block="" className="text-[0.9em] text-muted-foreground">
            {children()}
          </figcaption>
        </figure>
      );
    case "sidebar":
      return (
        <aside key={key} data-block="" className="my-4 rounded-lg bg-muted px-4 py-2">
          {children()}
        </aside>
      );
    default:
      return <span key={key}>{children()}</span>;
  }
}

function renderPara(style: string, key: string, ctx: Context, children: () => ReactNode): ReactNode {
  if (style === "b") return <div key={key} className="h-[calc(var(--reading-line-height)*1em)]" aria-hidden />;
  if (isHeadingStyle(style)) {
    if (!ctx.display.headings) return null;
    const title = style.startsWith("mt");
    return (
      <h3 key={key} data-block="" className={`font-sans font-semibold tracking-tight ${title ? "mt-6 mb-3 text-[1.35em]" : "mt-6 mb-2 text-[0.95em]"}`}>
        {children()}
      </h3>
    );
  }
  if (style === "r" || style === "sr" || style === "mr") {
    return (
      <p key={key} data-block="" className="mb-2 text-[0.8em] text-muted-foreground">
        {children()}
      </p>
    );
  }
  const align = style === "qc" ? "text-center" : style === "qr" ? "text-end" : "";
  const muted = style === "d" ? "italic text-muted-foreground" : "";
  const level = poetryLevel(style);
  if (level !== null) {
    return (
      <p key={key} data-block="" className={`${lazy} my-0 ${align} ${muted}`} style={{ paddingInlineStart: `${level * 1.1}em`, textIndent: "-1.1em" }}>
        {children()}
      </p>
    );
  }
  return (
    <p key={key} data-block="" className={`${lazy} my-[var(--reading-paragraph-spacing)] ${align} ${muted}`}>
      {children()}
    </p>
  );
}

function renderNodes(nodes: readonly ContentNode[], prefix: string, ctx: Context, onOpened?: () => void): ReactNode[] {
  const rendered: ReactNode[] = [];
  nodes.forEach((node, position) => {
    const key = `${prefix}.${position}`;
    if (node.type === "text") rendered.push(renderText(node, key, ctx));
    else if (node.tag === "verse") rendered.push(...verseNumberParts(node, key, ctx));
    else rendered.push(renderElement(node, key, ctx, onOpened));
  });
  return rendered;
}

/** The text range each top-level block covers in the find text (empty blocks get [0, 0)). */
function blockRanges(nodes: readonly ContentNode[], search: SearchText): Array<{ start: number; end: number }> {
  return nodes.map((node) => {
    let start = Infinity;
    let end = -Infinity;
    const walk = (list: readonly ContentNode[]) => {
      for (const child of list) {
        if (child.type === "text") {
          const span = search.spans.get(child);
          if (span) {
            start = Math.min(start, span.start);
            end = Math.max(end, span.end);
          }
        } else walk(child.children);
      }
    };
    walk([node]);
    return start === Infinity ? { start: 0, end: 0 } : { start, end };
  });
}

interface BlockProps {
  node: ContentNode;
  position: number;
  ctx: Context;
  matches: readonly FindMatch[];
  matchBase: number;
  active: number;
}

const sameMatches = (a: readonly FindMatch[], b: readonly FindMatch[]) =>
  a.length === b.length && a.every((match, index) => match.start === b[index].start && match.end === b[index].end);

/** One top-level block; while typing in the find bar only the blocks whose matches changed render. */
const Block = memo(
  function Block({ node, position, ctx, matches, matchBase, active }: BlockProps) {
    const blockCtx: Context = { ...ctx, matches, matchBase, activeMatch: active };
    const key = `n.${position}`;
    return node.type === "text" ? renderText(node, key, blockCtx) : renderElement(node, key, blockCtx);
  },
  (before, after) =>
    before.node === after.node &&
    before.ctx === after.ctx &&
    before.matchBase === after.matchBase &&
    before.active === after.active &&
    sameMatches(before.matches, after.matches),
);

/** The rendered chapter. Memoised: it renders again only when one of its inputs changes. Where
 * the find matches are drawn in the layer under the text the reader gives it no matches, so
 * typing in the find bar leaves it alone. */
export const ChapterText = memo(function ChapterText(props: ChapterTextProps) {
  const { t } = useTranslation();
  const { matches: drawn, activeMatch, onCommit } = props;
  const { nodes, display, index, search, anchorPrefix, location, colors, selection, selectedVerse, arrivalVerse, audioVerse, arrivalMark, notesByVerse, onOpenNote, onOpenReference, onToggleVerse } = props;
  // Everything but the find state, so that a new query leaves the blocks without matches alone.
  const ctx = useMemo<Context>(
    () => ({
      nodes, display, index, search, anchorPrefix, location, colors, selection, selectedVerse, arrivalVerse, audioVerse, arrivalMark, notesByVerse, onOpenNote, onOpenReference, onToggleVerse,
      matches: [], activeMatch: -1, t, referencesEnabled: !!onOpenReference, matchBase: 0,
    }),
    [nodes, display, index, search, anchorPrefix, location, colors, selection, selectedVerse, arrivalVerse, audioVerse, arrivalMark, notesByVerse, onOpenNote, onOpenReference, onToggleVerse, t],
  );
  const ranges = useMemo(() => blockRanges(props.nodes, props.search), [props.nodes, props.search]);
  useLayoutEffect(() => onCommit?.());
  let cursor = 0;
  return (
    <>
      {props.nodes.map((node, position) => {
        const range = ranges[position];
        while (cursor < drawn.length && drawn[cursor].end <= range.start) cursor += 1;
        let end = cursor;
        while (end < drawn.length && drawn[end].start < range.end) end += 1;
        const own = end > cursor ? drawn.slice(cursor, end) : noMatches;
        const base = end > cursor ? cursor : 0;
        const active = activeMatch >= cursor && activeMatch < end ? activeMatch : -1;
        return <Block key={position} node={node} position={position} ctx={ctx} matches={own} matchBase={base} active={active} />;
      })}
    </>
  );
});

const noMatches: readonly FindMatch[] = [];

/** The preview paragraph of the settings screens: Genesis 1:1 in the King James wording. */
export const previewSample: ContentNode[] = [
  {
    type: "element",
    tag: "para",
    attributes: { style: "p" },
    children: [
      { type: "element", tag: "verse", attributes: { number: "1", style: "v" }, children: [] },
      { type: "text", text: "In the beginning God created the heaven and the earth." },
    ],
  },
];
