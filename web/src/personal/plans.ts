// Reading plans: progress, today's target (with catch-up of missed days) and building a custom
// plan from the books of an installed Bible.

import type { SavedPassage, Translation } from "../native/types";
import { oldTestamentCodes } from "../native/books";
import { dayNumber } from "./savedPassage";

export interface PlanDay {
  passages: SavedPassage[];
  completed: (number | null)[];
}

export interface ReadingPlan {
  id: string;
  title: string;
  startDate: string;
  days: PlanDay[];
  archived: boolean;
}

export interface PassageBookmark {
  id: string;
  title: string;
  passage: SavedPassage;
  createdAt: number;
}

export interface PlanProgress {
  complete: number;
  total: number;
  percent: number;
}

export function planProgress(plan: ReadingPlan): PlanProgress {
  let total = 0;
  let complete = 0;
  for (const day of plan.days) {
    total += day.passages.length;
    complete += day.completed.filter((time) => time !== null).length;
  }
  let percent = total === 0 ? 0 : Math.round((100 * complete) / total);
  if (complete < total) percent = Math.min(percent, 99);
  return { complete, total, percent };
}

export interface PlanTarget {
  day: number;
  passage: number;
}

/** The first unread passage of the days due so far, oldest first, so missed days are caught up
 * before today's; null for a paused plan, before the start date, or when all due are read. */
export function todaysTarget(plan: ReadingPlan, today: string): PlanTarget | null {
  if (plan.archived || plan.days.length === 0) return null;
  const start = dayNumber(plan.startDate);
  const now = dayNumber(today);
  if (start === null || now === null || now < start) return null;
  const current = Math.min(plan.days.length - 1, now - start);
  for (let day = 0; day <= current; day += 1) {
    const passage = plan.days[day].completed.findIndex((time) => time === null);
    if (passage >= 0) return { day, passage };
  }
  return null;
}

/** Checking keeps an existing completion time; unchecking clears it. */
export function markPassage(plan: ReadingPlan, day: number, passage: number, read: boolean, now: number): ReadingPlan {
  const days = plan.days.map((d, i) => {
    if (i !== day) return d;
    const completed = d.completed.map((time, j) => (j !== passage ? time : read ? (time ?? now) : null));
    return { ...d, completed };
  });
  return { ...plan, days };
}

export const gospels = ["MAT", "MRK", "LUK", "JHN"];
export const newTestament = [
  ...gospels, "ACT", "ROM", "1CO", "2CO", "GAL", "EPH", "PHP", "COL", "1TH", "2TH", "1TI", "2TI", "TIT", "PHM", "HEB", "JAS",
  "1PE", "2PE", "1JN", "2JN", "3JN", "JUD", "REV",
];

/** "all", "ot", "gospels", "nt" or one book code. */
export type BookSet = string;

export function chaptersFor(bible: Translation, set: BookSet): SavedPassage[] {
  const sets: Record<string, readonly string[]> = { ot: oldTestamentCodes, gospels, nt: newTestament };
  const wanted = (code: string) => set === "all" || (sets[set] ? sets[set].includes(code) : code === set);
  const out: SavedPassage[] = [];
  for (const book of bible.books) {
    if (!wanted(book.code)) continue;
    for (const chapter of book.chapters) {
      if (chapter > 0) out.push({ abbreviation: bible.abbreviation, language: bible.language, bookCode: book.code, bookName: book.name, chapter, verses: [] });
    }
  }
  return out;
}

export interface CustomPlanInput {
  title: string;
  startDate: string;
  bible: Translation;
  set: BookSet;
  chaptersPerDay: number;
}

/** A new plan, or the sentence that says what to correct. */
export function buildCustomPlan(input: CustomPlanInput, newId: () => string): ReadingPlan | string {
  if (!Number.isInteger(input.chaptersPerDay) || input.chaptersPerDay < 1 || input.chaptersPerDay > 10) return "Choose between 1 and 10 chapters per day.";
  const chapters = chaptersFor(input.bible, input.set);
  if (chapters.length === 0) return "This Bible has no chapters for the selected reading plan.";
  const title = input.title.trim();
  if (title.length < 1 || title.length > 120 || dayNumber(input.startDate) === null) return "Enter a plan name and a valid start date.";
  const days: PlanDay[] = [];
  for (let i = 0; i < chapters.length; i += input.chaptersPerDay) {
    const passages = chapters.slice(i, i + input.chaptersPerDay);
    days.push({ passages, completed: passages.map(() => null) });
  }
  return { id: newId(), title, startDate: input.startDate, days, archived: false };
}

/** The plan detail shows its days in pages of this many. */
export const PLAN_PAGE_DAYS = 14;

/** The page (from 0) that holds a day index. */
export function planPageOf(day: number): number {
  return Math.floor(Math.max(0, day) / PLAN_PAGE_DAYS);
}
