// The "Reading plans" page: the user's plans with their progress and today's reading (missed
// days first), and a dialog that builds a plan from the books of an installed Bible.

import { useMemo, useState } from "react";
import { isNative } from "../native/bridge";
import { errorText } from "../native/errors";
import type { PersonalRecord, Translation } from "../native/types";
import { useTranslation, fill } from "../preferences/i18n";
import { useShell } from "../shared/ShellContext";
import { useShellStores } from "../shared/ShellStores";
import { useStore, useStoreSelection } from "../stores/store";
import { buildCustomPlan, chaptersFor, markPassage, planPageOf, planProgress, PLAN_PAGE_DAYS, todaysTarget, type ReadingPlan } from "./plans";
import { addDays, passageLabel } from "./savedPassage";
import { primaryButton, secondaryButton, StatusLine } from "../shared/StatusLine";
import { ModalDialog } from "../shared/ModalDialog";
import { ProgressBar } from "../shared/ProgressBar";
import { planReading, useReadPlanPassage } from "./PlanReadingBar";

const asPlan = (record: PersonalRecord) => record as unknown as ReadingPlan;

export function formatDate(date: string, language: string): string {
  const [y, m, d] = date.split("-").map(Number);
  return new Intl.DateTimeFormat(language === "am" ? "am-ET" : "en-US", { month: "short", day: "numeric", year: "numeric", timeZone: "UTC" }).format(
    new Date(Date.UTC(y, m - 1, d)),
  );
}

export function PlansScreen() {
  const { t, language } = useTranslation();
  const stores = useShellStores();
  const shell = useShell();
  const state = useStore(stores.personal);
  const installed = useStoreSelection(stores.library, (state) => state.library.translations);
  const translations = installed.filter((tr) => tr.books.some((b) => b.chapters.some((c) => c > 0)));
  const plans = state.plans.map(asPlan);
  const [chosen, setChosen] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState("");
  // The plan reading followed in the reader is the initial reading: its plan and day show first.
  const { reading } = useStore(planReading);
  const plan = plans.find((p) => p.id === chosen) ?? plans.find((p) => p.id === reading?.planId) ?? plans[0];
  const readPlanPassage = useReadPlanPassage();
  const ready = isNative() && !state.loading && !state.error;

  const save = async (next: ReadingPlan) => {
    setError("");
    try {
      await stores.personal.save({ kind: "plan", item: next as unknown as PersonalRecord });
    } catch (e) {
      setError(errorText(e));
    }
  };
  const open = readPlanPassage;

  return (
    <section className="mx-auto flex w-full max-w-4xl flex-col gap-4 p-6" aria-labelledby="plans-title">
      <header className="flex items-start gap-4">
        <div className="flex-1">
          <h2 id="plans-title" className="font-display text-2xl font-semibold tracking-tight">{t("Reading plans")}</h2>
          <p className="text-sm text-muted-foreground">{t("Build a reading plan from the books of an installed Bible.")}</p>
        </div>
        <button type="button" className={primaryButton} disabled={!ready || translations.length === 0 || state.busy} onClick={() => setCreating(true)} data-new-plan="">
          {t("New plan")}
        </button>
      </header>
      <StatusLine state={state} store={stores.personal} />
      {error && <p role="alert" className="text-sm text-destructive">{error}</p>}
      {plans.length === 0 ? (
        <div className="rounded-2xl border border-border p-6 text-center">
          <h3 className="font-semibold">{t("No saved plans yet")}</h3>
          <p className="text-sm text-muted-foreground">{t("Create a plan with your own daily pace.")}</p>
        </div>
      ) : (
        <div className="flex gap-4">
          <ul aria-label={t("Your reading plans")} className="flex w-64 shrink-0 flex-col gap-2">
            {plans.map((p) => {
              const progress = planProgress(p);
              return (
                <li key={p.id}>
                  <button type="button" aria-current={p.id === plan?.id} className="w-full rounded-xl border border-border p-3 text-left aria-[current=true]:bg-accent" onClick={() => setChosen(p.id)}>
                    <span className="block font-medium">{p.title}</span>
                    <span className="block text-xs text-muted-foreground">
                      {p.archived ? t("Paused · ") : ""}
                      {fill(t("{complete}/{total} passages"), { complete: progress.complete, total: progress.total })}
                    </span>
                    <ProgressBar className="mt-2" value={progress.percent} label={p.title} />
                  </button>
                </li>
              );
            })}
          </ul>
          {plan && <PlanDetail key={plan.id} plan={plan} initialDay={reading?.planId === plan.id ? reading.day : undefined} today={shell.today} language={language} busy={state.busy} onSave={save} onOpen={open} onDelete={() => void stores.personal.remove("plan", plan.id).catch((e) => setError(errorText(e)))} />}
        </div>
      )}
      {creating && (
        <NewPlanDialog
          translations={translations}
          today={shell.today}
          busy={state.busy}
          onClose={() => setCreating(false)}
          onStart={async (next) => {
            await stores.personal.save({ kind: "plan", item: next as unknown as PersonalRecord });
            setChosen(next.id);
            setCreating(false);
          }}
        />
      )}
    </section>
  );
}

function PlanDetail(props: {
  plan: ReadingPlan;
  today: string;
  language: string;
  busy: boolean;
  initialDay?: number;
  onSave: (plan: ReadingPlan) => Promise<void>;
  onOpen: (plan: ReadingPlan, day: number, passage: number) => void;
  onDelete: () => void;
}) {
  const { t } = useTranslation();
  const { plan } = props;
  const progress = planProgress(plan);
  const target = todaysTarget(plan, props.today);
  const [confirming, setConfirming] = useState(false);
  // Days in pages of 14, first showing the page of the asked day, else today's target's day.
  const [page, setPage] = useState<{ plan: string; page: number } | null>(null);
  const initialDay = props.initialDay ?? target?.day ?? 0;
  const shownPage = page && page.plan === plan.id ? page.page : planPageOf(initialDay);
  const first = shownPage * PLAN_PAGE_DAYS;
  const last = Math.min(plan.days.length - 1, first + PLAN_PAGE_DAYS - 1);
  const setPageOf = (next: number) => setPage({ plan: plan.id, page: next });
  let notice = "";
  if (!target && !plan.archived) {
    if (progress.total > 0 && progress.complete === progress.total) notice = t("Plan complete. Every passage, one day at a time.");
    else if (props.today < plan.startDate) notice = fill(t("This plan starts on {date}. You can read ahead below."), { date: formatDate(plan.startDate, props.language) });
    else notice = t("You’ve completed all readings due today. You can read ahead below.");
  }
  return (
    <article className="flex min-w-0 flex-1 flex-col gap-3" aria-label={plan.title}>
      <h3 className="font-display text-xl font-semibold">{plan.title}</h3>
      <p className="text-sm text-muted-foreground">
        {fill(t("Started {date} · {percent}% complete"), { date: formatDate(plan.startDate, props.language), percent: progress.percent })}
        {plan.archived ? t(" · Paused") : ""}
      </p>
      <div className="flex flex-wrap gap-2">
        {target && (
          <button type="button" className={primaryButton} onClick={() => props.onOpen(plan, target.day, target.passage)}>
            {t("Continue today’s reading")}
          </button>
        )}
        <button type="button" className={secondaryButton} disabled={props.busy} onClick={() => void props.onSave({ ...plan, archived: !plan.archived })}>
          {t(plan.archived ? "Resume plan" : "Pause plan")}
        </button>
        <button type="button" className={secondaryButton} disabled={props.busy} onClick={() => setConfirming(true)}>
          {fill(t("Delete {title}"), { title: plan.title })}
        </button>
      </div>
      {notice && <p className="text-sm">{notice}</p>}
      {confirming && (
        <div role="alertdialog" aria-label={fill(t("Delete {name}?"), { name: plan.title })} className="rounded-xl border border-border p-4">
          <p className="font-semibold">{fill(t("Delete {name}?"), { name: plan.title })}</p>
          <p className="text-sm text-muted-foreground">{t("This removes the saved item from this device. Your Bible, notes, and resources stay available.")}</p>
          <div className="mt-3 flex gap-2">
            <button type="button" className={secondaryButton} disabled={props.busy} onClick={() => setConfirming(false)}>{t("Cancel")}</button>
            <button type="button" className={primaryButton} disabled={props.busy} onClick={props.onDelete}>{t("Delete")}</button>
          </div>
        </div>
      )}
      <ol className="flex flex-col gap-2">
        {plan.days.slice(first, last + 1).map((day, offset) => {
          const index = first + offset;
          const date = addDays(plan.startDate, index);
          const complete = day.passages.length > 0 && day.completed.every((time) => time !== null);
          return (
            <li key={index} className="rounded-xl border border-border p-3" data-plan-day={index + 1}>
              <div className="flex items-center gap-2 text-sm font-medium">
                <span>{fill(t("Day {n}"), { n: index + 1 })}</span>
                <span className="font-normal text-muted-foreground">· {date === props.today ? t("Today") : formatDate(date, props.language)}</span>
                {complete && <span className="ml-auto rounded-full bg-primary/10 px-2 text-xs text-primary" data-day-complete="">{t("Day complete")}</span>}
              </div>
              {day.passages.map((passage, p) => (
                <div key={p} className="mt-1 flex items-center gap-2 text-sm">
                  <input
                    type="checkbox"
                    aria-label={fill(t("Day {n} · {passage}"), { n: index + 1, passage: passageLabel(passage) })}
                    checked={day.completed[p] !== null}
                    disabled={props.busy}
                    onChange={(event) => void props.onSave(markPassage(plan, index, p, event.target.checked, Date.now()))}
                  />
                  <button type="button" className="underline-offset-2 hover:underline" onClick={() => props.onOpen(plan, index, p)}>
                    {passageLabel(passage)} <span className="text-xs text-muted-foreground">{passage.abbreviation}</span>
                  </button>
                </div>
              ))}
            </li>
          );
        })}
      </ol>
      {plan.days.length > PLAN_PAGE_DAYS && (
        <nav aria-label={t("Reading schedule")} className="flex items-center justify-between gap-2 text-sm">
          <button type="button" className={secondaryButton} disabled={first === 0} onClick={() => setPageOf(shownPage - 1)}>{t("Earlier days")}</button>
          <span>{fill(t("{first}–{last} of {n} days"), { first: first + 1, last: last + 1, n: plan.days.length })}</span>
          <button type="button" className={secondaryButton} disabled={last >= plan.days.length - 1} onClick={() => setPageOf(shownPage + 1)}>{t("Later days")}</button>
        </nav>
      )}
    </article>
  );
}

export function NewPlanDialog(props: { translations: Translation[]; today: string; busy: boolean; onClose: () => void; onStart: (plan: ReadingPlan) => Promise<void> }) {
  const { t } = useTranslation();
  const [title, setTitle] = useState(t("My daily reading"));
  const [bibleId, setBibleId] = useState(props.translations[0]?.id ?? 0);
  const [set, setSet] = useState("all");
  const [startDate, setStartDate] = useState(props.today);
  const [perDay, setPerDay] = useState("1");
  const [error, setError] = useState("");
  const bible = props.translations.find((tr) => tr.id === bibleId) ?? props.translations[0];
  const count = useMemo(() => (bible ? chaptersFor(bible, set).length : 0), [bible, set]);
  const per = Number(perDay);
  const days = per >= 1 ? Math.ceil(count / per) : 0;

  const start = async () => {
    if (!bible) return;
    const built = buildCustomPlan({ title, startDate, bible, set, chaptersPerDay: per }, () => crypto.randomUUID());
    if (typeof built === "string") return setError(t(built));
    try {
      await props.onStart(built);
    } catch (e) {
      setError(errorText(e));
    }
  };
  const field = "h-9 rounded-lg border border-border bg-background px-2 text-sm";
  return (
    <ModalDialog
      onClose={props.onClose}
      locked={props.busy}
      outsidePress={false}
      labelledBy="new-plan-title"
      backdropClassName="fixed inset-0 z-40 bg-black/30"
      className="fixed top-1/2 left-1/2 z-40 max-h-[calc(100vh-2rem)] w-[min(32rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 overflow-y-auto rounded-2xl border border-border bg-popover p-6 shadow-2xl"
    >
      <h3 id="new-plan-title" className="font-display text-xl font-semibold">{t("Start a reading plan")}</h3>
      <p className="mt-1 text-sm text-muted-foreground">{t("Choose your passages and daily pace. You can complete readings at your own pace and catch up on missed days.")}</p>
      <div className="mt-4 grid gap-3">
        <label className="grid gap-1 text-sm">
          {t("Plan name")}
          <input className={field} maxLength={120} required value={title} onChange={(e) => setTitle(e.target.value)} />
        </label>
        <label className="grid gap-1 text-sm">
          {t("Bible")}
          <select aria-label={t("Plan Bible")} className={field} value={bible?.id} onChange={(e) => (setBibleId(Number(e.target.value)), setSet("all"))}>
            {props.translations.map((tr) => (
              <option key={tr.id} value={tr.id}>{`${tr.name} · ${tr.abbreviation}`}</option>
            ))}
          </select>
        </label>
        <label className="grid gap-1 text-sm">
          {t("Read through")}
          <select className={field} value={set} onChange={(e) => setSet(e.target.value)}>
            <option value="all">{t("All books in this Bible")}</option>
            <option value="ot">{t("Old Testament")}</option>
            <option value="gospels">{t("The Gospels")}</option>
            <option value="nt">{t("New Testament")}</option>
            {bible?.books.map((b) => (
              <option key={b.code} value={b.code}>{b.name}</option>
            ))}
          </select>
        </label>
        <label className="grid gap-1 text-sm">
          {t("Start date")}
          <input type="date" className={field} value={startDate} onChange={(e) => setStartDate(e.target.value)} />
        </label>
        <label className="grid gap-1 text-sm">
          {t("Chapters per day")}
          <input type="number" min={1} max={10} className={field} value={perDay} onChange={(e) => setPerDay(e.target.value)} />
        </label>
        <p className="text-sm text-muted-foreground">{fill(t("{c} chapters · {d} days. Only books in this Bible are included."), { c: count, d: days })}</p>
        {error && <p role="alert" className="text-sm text-destructive">{error}</p>}
      </div>
      <div className="mt-6 flex justify-end gap-2">
        <button type="button" className={secondaryButton} disabled={props.busy} onClick={props.onClose}>{t("Cancel")}</button>
        <button type="button" className={primaryButton} disabled={props.busy || !bible || count === 0} onClick={() => void start()}>
          {t(props.busy ? "Saving…" : "Start plan")}
        </button>
      </div>
    </ModalDialog>
  );
}
