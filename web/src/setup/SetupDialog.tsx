// First-run setup: three steps (interface language, the starting Bible, appearance) that end by
// installing the starting Bible through the shell's download controller and opening it. The
// shell opens it once, on a fresh library; "Set up later" marks setup done without installing.

import { Dialog } from "@base-ui/react/dialog";
import { useEffect, useMemo, useState } from "react";
import BookOpen from "lucide-react/icons/book-open";
import Languages from "lucide-react/icons/languages";
import Palette from "lucide-react/icons/palette";
import X from "lucide-react/icons/x";
import { DownloadProgressView } from "../downloads/DownloadProgressView";
import { useDownloads } from "../downloads/DownloadsContext";
import { megabytes } from "../downloads/downloadController";
import { errorText } from "../native/errors";
import type { ReadingPosition } from "../native/types";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { bibleKey, type UiLanguage } from "../preferences/appPreferences";
import { fill, useTranslation } from "../preferences/i18n";
import { useReadingPreferences } from "../preferences/ReadingPreferencesProvider";
import { useTheme } from "../preferences/ThemeProvider";
import { findTheme, resolveTheme } from "../preferences/themes";
import { useMobileLayout } from "../shared/useMobileLayout";
import { useShellStores } from "../shared/ShellStores";
import { useStore, useStoreSelection } from "../stores/store";
import { findStartingBible, prepareStartingBible, startingBible } from "./startingBible";
import { useOpenerFocus } from "../shared/openerFocus";

export const setupThemes = ["zen-light", "light", "sepia", "cocoa", "midnight", "system"] as const;
const stepNames = ["Language", "Bible", "Appearance"] as const;
const stepIcons = [Languages, BookOpen, Palette];
const languages: Array<{ value: UiLanguage; label: string }> = [
  { value: "en", label: "English" },
  { value: "am", label: "አማርኛ" },
];
const samples: Record<UiLanguage, string> = {
  en: "A calm page, a little time to read, and a place to begin.",
  am: "ቃሉን በምቹ ገጽ ላይ ያንብቡ። ለማንበብ ጥቂት ጊዜ ይውሰዱ።",
};

interface Props {
  open: boolean;
  onClose: () => void;
  onOpenPassage: (position: ReadingPosition) => void;
}

const navButton = "h-9 rounded-lg px-4 text-sm font-medium disabled:opacity-50";

export function SetupDialog({ open, onClose, onOpenPassage }: Props) {
  const { t, language } = useTranslation();
  const preferences = useAppPreferences();
  const reading = useReadingPreferences();
  const { theme, setTheme } = useTheme();
  const downloads = useDownloads();
  const { active } = useStore(downloads);
  const stores = useShellStores();
  const mobile = useMobileLayout();
  const [step, setStep] = useState(1);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const row = useMemo(() => startingBible(), []);
  const downloading = active !== null;
  const installed = useStoreSelection(stores.library, (state) => row !== null && findStartingBible(state.library, row) !== null);

  // A small system font must not shrink the phone dialog.
  const [scale, setScale] = useState(1);
  useEffect(() => {
    if (!open || !mobile) return setScale(1);
    const root = parseFloat(getComputedStyle(document.documentElement).fontSize);
    setScale(root > 0 ? Math.max(1, 16 / root) : 1);
  }, [open, mobile]);

  const goTo = (next: number) => {
    if (busy) return;
    setError("");
    setStep(Math.min(3, Math.max(1, next)));
  };
  const later = () => {
    if (busy) return;
    preferences.update({ setupComplete: true });
    onClose();
  };
  const dismiss = () => {
    if (busy) return;
    if (mobile && step > 1) goTo(step - 1);
    else later();
  };

  const startReading = async () => {
    if (busy || downloads.getSnapshot().active || !row) return;
    setBusy(true);
    setError("");
    try {
      const { translation, position } = await prepareStartingBible(row, {
        reload: () => stores.library.reload(),
        install: (entry) => downloads.bible(entry.id, entry.name),
      });
      preferences.update({ setupComplete: true, defaultBible: bibleKey(translation), bibleLanguage: "en" });
      onOpenPassage(position);
      onClose();
    } catch (failure) {
      setError(t(errorText(failure)));
      setStep(3);
    } finally {
      setBusy(false);
    }
  };

  const prefersDark = typeof window.matchMedia === "function" && window.matchMedia("(prefers-color-scheme: dark)").matches;
  const swatch = (value: string) => findTheme(value)?.palette ?? findTheme(resolveTheme(value, prefersDark))?.palette ?? null;
  const choice = (selected: boolean) =>
    `flex items-center gap-3 rounded-xl border px-3 py-2 text-left text-sm ${selected ? "border-primary ring-2 ring-primary/40" : "border-border hover:bg-accent"}`;

  const finalFocus = useOpenerFocus(open);
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && dismiss()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Popup finalFocus={finalFocus}
          data-setup
          className={
            mobile
              ? "fixed inset-0 z-50 flex flex-col overflow-y-auto bg-popover p-5 text-popover-foreground"
              : "fixed top-1/2 left-1/2 z-50 flex max-h-[calc(100vh-2rem)] w-[min(34rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col overflow-y-auto rounded-2xl border border-border bg-popover p-6 text-popover-foreground shadow-2xl"
          }
          style={scale !== 1 ? { zoom: scale } : undefined}
        >
          <header className="flex items-start gap-4">
            <img src="/app-icon.svg" alt="" width={48} height={48} className="h-12 w-12 shrink-0" />
            <div className="min-w-0 flex-1">
              <Dialog.Title className="font-display text-xl font-semibold tracking-tight">{t("Welcome to Eluvora")}</Dialog.Title>
              <Dialog.Description className="mt-1 text-sm text-muted-foreground">
                {fill(t("Choose your language and appearance. {bible} is your starting Bible."), { bible: row?.abbreviation ?? "" })}
              </Dialog.Description>
            </div>
            {!mobile && !busy && (
              <button type="button" className="grid h-8 w-8 shrink-0 place-items-center rounded-lg hover:bg-accent" aria-label={t("Set up later")} onClick={later}>
                <X className="h-4 w-4" aria-hidden />
              </button>
            )}
          </header>

          <div className="mt-5 flex items-center gap-3">
            <div role="group" aria-label={t("Setup progress")} className="flex gap-2">
              {stepNames.map((name, index) => {
                const Icon = stepIcons[index];
                const number = index + 1;
                return (
                  <button
                    key={name}
                    type="button"
                    aria-label={t(name)}
                    aria-current={number === step ? "step" : undefined}
                    className={`grid h-8 w-8 place-items-center rounded-full border ${number <= step ? "border-primary bg-primary text-primary-foreground" : "border-border text-muted-foreground"}`}
                    onClick={() => goTo(number)}
                  >
                    <Icon className="h-4 w-4" aria-hidden />
                  </button>
                );
              })}
            </div>
            <p className="text-sm text-muted-foreground" data-testid="setup-status">
              {fill(t("{step} / 3 · {name}"), { step, name: t(stepNames[step - 1]) })}
            </p>
          </div>

          <div className="mt-5 flex-1">
            {step === 1 && (
              <section>
                <h3 className="font-medium">{t("Choose your language")}</h3>
                <div role="radiogroup" aria-label={t("Setup language")} className="mt-3 grid grid-cols-2 gap-2">
                  {languages.map((option) => (
                    <button
                      key={option.value}
                      type="button"
                      role="radio"
                      aria-checked={language === option.value}
                      className={choice(language === option.value)}
                      onClick={() => preferences.update({ uiLanguage: option.value, dateLocale: option.value })}
                    >
                      {option.label}
                    </button>
                  ))}
                </div>
              </section>
            )}
            {step === 2 && row && (
              <section>
                <h3 className="font-medium">{fill(t("Start with {bible}"), { bible: row.abbreviation })}</h3>
                <div className="mt-3 flex items-center gap-4 rounded-xl border border-border bg-card p-4" data-testid="setup-bible">
                  <div className="grid h-12 w-12 shrink-0 place-items-center rounded-lg bg-primary font-semibold text-primary-foreground">{row.abbreviation}</div>
                  <div className="min-w-0 flex-1">
                    <p className="font-medium">{row.name}</p>
                    <p className="text-sm text-muted-foreground">
                      {row.bookCount !== undefined && `${row.bookCount} ${t("books")}`}
                      {installed ? ` · ${t("Installed")}` : typeof row.downloadBytes === "number" ? ` · ${megabytes(row.downloadBytes)} MB` : ""}
                    </p>
                  </div>
                </div>
                <p className="mt-2 text-sm text-muted-foreground">{t("Download once, then read offline.")}</p>
              </section>
            )}
            {step === 3 && (
              <section>
                <h3 className="font-medium">{t("Choose your appearance")}</h3>
                <div role="radiogroup" aria-label={t("Setup appearance")} className="mt-3 grid grid-cols-2 gap-2 sm:grid-cols-3">
                  {setupThemes.map((value) => {
                    const palette = swatch(value);
                    return (
                      <button key={value} type="button" role="radio" aria-checked={theme === value} className={choice(theme === value)} onClick={() => setTheme(value)}>
                        <span
                          className="grid h-8 w-8 shrink-0 place-items-center rounded-md border border-border font-serif"
                          style={palette ? { background: palette.background, color: palette.foreground } : undefined}
                          aria-hidden
                        >
                          Aa
                        </span>
                        {t(findTheme(value)?.label ?? value)}
                      </button>
                    );
                  })}
                </div>
                <label className="mt-4 block text-sm">
                  {fill(t("Text size · {size}px"), { size: reading.fontSize })}
                  <input
                    type="range"
                    min={16}
                    max={36}
                    step={1}
                    value={reading.fontSize}
                    aria-label={t("Setup text size")}
                    className="mt-2 block w-full"
                    onChange={(event) => reading.setFontSize(Number(event.target.value))}
                  />
                </label>
                <p className="mt-3 font-serif" style={{ fontSize: `${reading.fontSize}px` }} lang={language}>
                  {samples[language]}
                </p>
              </section>
            )}
          </div>

          <div className="mt-4 flex flex-col gap-2">
            {row && <DownloadProgressView controller={downloads} targetId={row.id} />}
            {busy && !downloading && <p className="text-sm text-muted-foreground">{t("Preparing your Bible…")}</p>}
            {error && (
              <p role="alert" className="text-sm text-destructive">
                {error}
              </p>
            )}
          </div>

          <footer className="mt-5 flex flex-col gap-3">
            <div className="flex flex-wrap items-center justify-between gap-2">
              <button type="button" className={`${navButton} hover:bg-accent`} onClick={later} disabled={busy}>
                {t("Set up later")}
              </button>
              <div className="flex gap-2">
                {step > 1 && (
                  <button type="button" className={`${navButton} border border-border hover:bg-accent`} disabled={busy} onClick={() => goTo(step - 1)}>
                    {t("Back")}
                  </button>
                )}
                {step < 3 ? (
                  <button type="button" className={`${navButton} bg-primary text-primary-foreground`} disabled={busy || downloading || !row} onClick={() => goTo(step + 1)}>
                    {t("Next")}
                  </button>
                ) : (
                  <button type="button" className={`${navButton} bg-primary text-primary-foreground`} disabled={busy || downloading || !row} onClick={() => void startReading()}>
                    {t("Start reading")}
                  </button>
                )}
              </div>
            </div>
            <p className="text-xs text-muted-foreground">{t("You can change these choices in Settings.")}</p>
          </footer>
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
