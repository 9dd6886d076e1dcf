// VisitHistory: the reader's in-memory back/forward list of up to 100 visits, each with the scroll
// progress last seen on it. Immutable: every operation answers a new history.

import type { ReadingPosition } from "../native/types";

/** A reading position with the verse the reader should show, if any. */
export type ReaderPosition = ReadingPosition;

/** The verse at the top of the view when a visit was left, and how far (px) below the view's top
 * its number stood: the place comes back by this verse, whatever the heights laid out around it. */
export interface VerseAnchor {
  verse: string;
  offset: number;
}

export interface Visit {
  position: ReaderPosition;
  /** Scroll progress 0–1 last seen on this visit. */
  progress: number;
  anchor?: VerseAnchor;
}

/** Where the reader was on a visit: its progress, and the verse at the top when one was shown. */
export interface Place {
  progress: number;
  anchor?: VerseAnchor;
}

export interface VisitHistory {
  visits: Visit[];
  index: number;
  /** The visit just reached by back or forward, whose scroll is to be restored. */
  restoration: Visit | null;
}

export const VISIT_LIMIT = 100;

export const emptyHistory: VisitHistory = { visits: [], index: -1, restoration: null };

export const samePosition = (a: ReaderPosition | null | undefined, b: ReaderPosition | null | undefined): boolean =>
  !!a && !!b && a.translationId === b.translationId && a.bookCode === b.bookCode && a.chapter === b.chapter && (a.verse ?? null) === (b.verse ?? null);

export const canBack = (history: VisitHistory) => history.index > 0;
export const canForward = (history: VisitHistory) => history.index >= 0 && history.index < history.visits.length - 1;

export function currentVisit(history: VisitHistory): Visit | null {
  return history.index >= 0 ? history.visits[history.index] : null;
}

/** Scroll progress of a container: scrollTop ÷ (scrollHeight − clientHeight), 0 when it cannot scroll. */
export function scrollProgress(element: { scrollTop: number; scrollHeight: number; clientHeight: number } | null): number {
  if (!element) return 0;
  const range = element.scrollHeight - element.clientHeight;
  if (range <= 0) return 0;
  return Math.min(1, Math.max(0, element.scrollTop / range));
}

/** Stores the place on the current visit (only when given, i.e. the current chapter is shown). */
export function withProgress(history: VisitHistory, place: Place | number | null): VisitHistory {
  if (place === null || history.index < 0) return history;
  const { progress, anchor } = typeof place === "number" ? { progress: place, anchor: undefined } : place;
  const visits = history.visits.slice();
  visits[history.index] = { ...visits[history.index], progress, anchor };
  return { ...history, visits };
}

/** Opens a position: the same position replaces the current visit, a new one drops the forward
 * visits and is appended; at most 100 visits are kept. */
export function navigate(history: VisitHistory, position: ReaderPosition, progress: Place | number | null = null): VisitHistory {
  const saved = withProgress(history, progress);
  const current = currentVisit(saved);
  if (current && samePosition(current.position, position)) {
    const visits = saved.visits.slice();
    visits[saved.index] = { ...current, position };
    return { visits, index: saved.index, restoration: null };
  }
  const visits = [...saved.visits.slice(0, saved.index + 1), { position, progress: 0 }].slice(-VISIT_LIMIT);
  return { visits, index: visits.length - 1, restoration: null };
}

/** Back (−1) or forward (+1): the reached visit gets a fresh copy of its position, so that its
 * chapter is loaded again, and becomes the restoration. Unchanged at the ends. */
export function move(history: VisitHistory, delta: -1 | 1, progress: Place | number | null = null): VisitHistory {
  const target = history.index + delta;
  if (history.index < 0 || target < 0 || target >= history.visits.length) return history;
  const saved = withProgress(history, progress);
  const visits = saved.visits.slice();
  const reached = { ...visits[target], position: { ...visits[target].position } };
  visits[target] = reached;
  return { visits, index: target, restoration: reached };
}
