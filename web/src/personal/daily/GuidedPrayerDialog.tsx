// The guided prayer of one date: the reflection's four steps, one at a time. Each finished step is
// saved as the day's prayer step (never lower than what was recorded); the dialog stays while it
// saves and keeps the step when a save fails.

import { useState } from "react";
import { isNative } from "../../native/bridge";
import { errorText } from "../../native/errors";
import { fill, useTranslation } from "../../preferences/i18n";
import { useShellStores } from "../../shared/ShellStores";
import { ModalDialog } from "../../shared/ModalDialog";
import { ProgressBar } from "../../shared/ProgressBar";
import { primaryButton, secondaryButton } from "../../shared/StatusLine";
import { useStore } from "../../stores/store";
import { reflectionFor } from "./daily";

export function GuidedPrayerDialog({ date, onClose }: { date: string; onClose: () => void }) {
  const { t } = useTranslation();
  const stores = useShellStores();
  const progress = useStore(stores.daily);
  const reflection = reflectionFor(date);
  const recorded = stores.daily.progressOf(date);
  const [step, setStep] = useState(() => (recorded.prayerStep < 4 ? recorded.prayerStep : 0));
  const [error, setError] = useState("");
  const prompt = reflection.prayer[step];
  const saving = progress.saving;

  const next = async () => {
    setError("");
    if (isNative()) {
      const current = stores.daily.progressOf(date);
      try {
        await stores.daily.save({ ...current, prayerStep: Math.max(current.prayerStep, step + 1) });
      } catch (e) {
        setError(t(errorText(e)));
        return;
      }
    }
    if (step === 3) onClose();
    else setStep(step + 1);
  };

  return (
    <ModalDialog
      onClose={onClose}
      locked={saving}
      labelledBy="guided-prayer-title"
      backdropClassName="fixed inset-0 z-50 bg-black/40"
      className="fixed top-1/2 left-1/2 z-50 flex max-h-[calc(100vh-2rem)] w-[min(32rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col gap-4 overflow-y-auto rounded-2xl border border-border bg-background p-6 shadow-xl"
    >
      <header>
        <h2 id="guided-prayer-title" className="font-display text-xl font-semibold">{t("Guided prayer")}</h2>
        <p className="text-sm text-muted-foreground">{fill(t("{title} · {date}"), { title: reflection.title, date })}</p>
      </header>
      <p className="text-xs font-medium uppercase tracking-wide text-muted-foreground">{fill(t("Step {n} of 4"), { n: step + 1 })}</p>
      <ProgressBar value={((step + 1) / 4) * 100} label={t("Prayer session progress")} />
      <section className="flex flex-col gap-2">
        <h3 className="font-semibold">{t(prompt.title)}</h3>
        <p className="font-serif text-lg leading-relaxed" lang="en" data-prayer-text="">{prompt.text}</p>
      </section>
      <p className="text-sm text-muted-foreground">{t("Pause here for as long as you need. You can use your own words.")}</p>
      {error && <p role="alert" className="text-sm text-destructive">{error}</p>}
      <footer className="flex justify-between gap-2">
        <button type="button" className={secondaryButton} disabled={step === 0 || saving} onClick={() => setStep(step - 1)}>
          {t("Previous")}
        </button>
        <button type="button" className={primaryButton} disabled={saving} onClick={() => void next()}>
          {saving ? t("Saving…") : t(step === 3 ? "Finish prayer" : "Continue")}
        </button>
      </footer>
    </ModalDialog>
  );
}
