// The plan reading: the plan passage last opened from a reading plan. While the Bible page shows
// that passage's chapter, a bar under the reader tells the day's progress, ticks the passage as
// read and moves to the day's next passage.

import { errorText } from "../native/errors";
import type { PersonalRecord } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { useShell } from "../shared/ShellContext";
import { useShellStores } from "../shared/ShellStores";
import { primaryButton, secondaryButton } from "../shared/StatusLine";
import { Store, useStore, useStoreSelection } from "../stores/store";
import { useOpenSavedPassage } from "./BookmarksScreen";
import { markPassage, type ReadingPlan } from "./plans";
import { passageLabel, resolvePassage } from "./savedPassage";

export interface PlanReading {
  planId: string;
  day: number;
  passage: number;
}

class PlanReadingStore extends Store<{ reading: PlanReading | null }> {
  follow(reading: PlanReading | null): void {
    this.set({ reading });
  }
}

/** The one plan reading of the main window; null when none is followed. */
export const planReading = new PlanReadingStore({ reading: null });

export function rememberPlanReading(reading: PlanReading | null): void {
  planReading.follow(reading);
}

/** Opens a plan passage and, when it opens, follows it as the plan reading. */
export function useReadPlanPassage(): (plan: ReadingPlan, day: number, passage: number) => void {
  const openSaved = useOpenSavedPassage();
  return (plan, day, passage) => {
    if (openSaved(plan.days[day].passages[passage])) rememberPlanReading({ planId: plan.id, day, passage });
  };
}

export function PlanReadingBar() {
  const { t } = useTranslation();
  const shell = useShell();
  const stores = useShellStores();
  const { reading } = useStore(planReading);
  const personal = useStore(stores.personal);
  const library = useStoreSelection(stores.library, (state) => state.library);
  const readPassage = useReadPlanPassage();
  const plan = reading ? (personal.plans as unknown as ReadingPlan[]).find((p) => p.id === reading.planId) : undefined;
  const day = plan && reading ? plan.days[reading.day] : undefined;
  const passage = day && reading ? day.passages[reading.passage] : undefined;
  if (!reading || !plan || !day || !passage) return null;
  // Shown only while the reader is at that passage's Bible, book and chapter.
  const at = resolvePassage(passage, library.translations);
  const position = library.position;
  if (!at || !position || at.translationId !== position.translationId || at.bookCode !== position.bookCode || at.chapter !== position.chapter) return null;

  const done = day.completed.filter((time) => time !== null).length;
  const read = day.completed[reading.passage] !== null;
  const toggle = () =>
    void stores.personal
      .save({ kind: "plan", item: markPassage(plan, reading.day, reading.passage, !read, Date.now()) as unknown as PersonalRecord })
      .catch((error) => shell.showMessage(t(errorText(error))));
  return (
    <section aria-label={t("Reading plan progress")} className="flex flex-wrap items-center gap-3 border-t border-border bg-card px-4 py-2" data-plan-bar="">
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium">{fill(t("{title} · Day {n}"), { title: plan.title, n: reading.day + 1 })}</p>
        <p className="truncate text-xs text-muted-foreground">
          {fill(t("{passage} · {done}/{count} passages complete"), { passage: passageLabel(passage), done, count: day.passages.length })}
        </p>
      </div>
      <button type="button" className={read ? secondaryButton : primaryButton} disabled={personal.busy} onClick={toggle}>
        {t(read ? "Mark unread" : "Mark passage complete")}
      </button>
      {reading.passage + 1 < day.passages.length && (
        <button type="button" className={secondaryButton} onClick={() => readPassage(plan, reading.day, reading.passage + 1)}>
          {t("Next passage")}
        </button>
      )}
      <button type="button" className={secondaryButton} onClick={() => shell.navigate("Plans")}>
        {t("View plan")}
      </button>
      <button type="button" className={secondaryButton} onClick={() => rememberPlanReading(null)}>
        {t("Close plan reading")}
      </button>
    </section>
  );
}
