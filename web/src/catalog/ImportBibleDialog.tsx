// "Add a Bible": USX files or one JSON Bible with the translation's name, abbreviation,
// language, direction and notice, imported into the library; the new translation then opens.
// A failure to open it keeps the dialog with "Open imported Bible", which retries the opening
// without importing again.

import { Dialog } from "@base-ui/react/dialog";
import { useState } from "react";
import { importJsonBible, importUsxFiles } from "../native/commands";
import { errorText } from "../native/errors";
import { fill, useTranslation } from "../preferences/i18n";
import { choiceError, isJsonChoice, submitError } from "./importChoice";
import { useOpenerFocus } from "../shared/openerFocus";

/** The dialog's sentence when the library, reloaded after an import, lacks the new translation. */
export const IMPORTED_BIBLE_NOT_LOADED = "The import completed, but the translation could not be loaded. Retry opening it.";

interface Props {
  open: boolean;
  onClose: () => void;
  /** Reloads the library and opens the translation; a rejection keeps the dialog open. */
  onImported: (translationId: number) => Promise<void>;
}

const field = "h-9 w-full rounded-lg border border-input bg-background px-3 text-sm disabled:opacity-60";
const label = "flex flex-col gap-1 text-sm font-medium";

export function ImportBibleDialog({ open, onClose, onImported }: Props) {
  const { t } = useTranslation();
  const [files, setFiles] = useState<File[]>([]);
  const [name, setName] = useState("");
  const [abbreviation, setAbbreviation] = useState("");
  const [language, setLanguage] = useState("en");
  const [attribution, setAttribution] = useState("");
  const [direction, setDirection] = useState<"ltr" | "rtl">("ltr");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const [importedId, setImportedId] = useState<number | null>(null);

  const reset = () => {
    setFiles([]);
    setName("");
    setAbbreviation("");
    setLanguage("en");
    setAttribution("");
    setDirection("ltr");
    setError("");
    setImportedId(null);
  };
  const close = () => {
    if (busy) return;
    reset();
    onClose();
  };

  const choose = (list: FileList | null) => {
    const chosen = list ? [...list] : [];
    const fault = choiceError(chosen);
    if (fault) {
      setError(t(fault));
      return;
    }
    setError("");
    setFiles(chosen);
  };

  const openImported = async (id: number) => {
    try {
      await onImported(id);
      reset();
      onClose();
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  const submit = async () => {
    if (importedId !== null) return openImported(importedId);
    const fault = submitError(files);
    if (fault) {
      setError(t(fault));
      return;
    }
    setBusy(true);
    setError("");
    const metadata = { name, abbreviation, language, attribution, direction };
    try {
      const id = isJsonChoice(files)
        ? await importJsonBible<number>(metadata, files[0])
        : await importUsxFiles<number>(metadata, files);
      setImportedId(id);
      setBusy(false);
      await openImported(id);
    } catch (failure) {
      setBusy(false);
      setError(errorText(failure));
    }
  };

  const json = isJsonChoice(files);
  const totalMb = (files.reduce((sum, file) => sum + file.size, 0) / 1_000_000).toFixed(1);
  const chosenLabel = json
    ? files[0].name
    : files.length
      ? fill(t(files.length === 1 ? "{n} book file selected" : "{n} book files selected"), { n: files.length })
      : t("Choose your scripture files");
  const locked = busy || importedId !== null;

  const finalFocus = useOpenerFocus(open);
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && close()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
        <Dialog.Popup finalFocus={finalFocus} className="fixed left-1/2 top-1/2 z-50 flex max-h-[90vh] w-[min(34rem,95vw)] -translate-x-1/2 -translate-y-1/2 flex-col gap-4 overflow-y-auto rounded-2xl border border-border bg-popover p-6 text-popover-foreground shadow-2xl">
          <div>
            <Dialog.Title className="font-display text-xl font-semibold tracking-tight">{t("Add a Bible")}</Dialog.Title>
            <Dialog.Description className="mt-1 text-sm text-muted-foreground">
              {t("Import a JSON Bible or USX scripture files to read offline. Extract ZIP downloads before choosing the files.")}
            </Dialog.Description>
          </div>
          <form
            className="flex flex-col gap-3"
            onSubmit={(event) => {
              event.preventDefault();
              void submit();
            }}
          >
            <label className="flex cursor-pointer flex-col gap-1 rounded-xl border border-dashed border-border p-4 text-sm">
              <span className="font-medium">{chosenLabel}</span>
              <span className="text-muted-foreground">
                {files.length ? `${totalMb} MB · ${json ? "JSON" : "USX"}` : t("Select a JSON Bible or the USX books from one translation.")}
              </span>
              <span className="mt-2 inline-flex h-8 w-fit items-center rounded-lg border border-border px-3 font-medium">{t("Choose files")}</span>
              <input
                type="file"
                className="sr-only"
                accept=".usx,.json"
                multiple
                disabled={locked}
                aria-label={t("Choose files")}
                onChange={(event) => choose(event.target.files)}
              />
            </label>
            <label className={label}>
              {t("Translation name")}
              <input className={field} required maxLength={200} placeholder="Berean Standard Bible" value={name} disabled={locked} onChange={(e) => setName(e.target.value)} />
            </label>
            <div className="grid grid-cols-2 gap-3">
              <label className={label}>
                {t("Abbreviation")}
                <input className={field} required maxLength={32} placeholder="BSB" value={abbreviation} disabled={locked} onChange={(e) => setAbbreviation(e.target.value)} />
              </label>
              <label className={label}>
                {t("Language code")}
                <input className={field} required maxLength={64} placeholder="en, am, …" value={language} disabled={locked} onChange={(e) => setLanguage(e.target.value)} />
              </label>
            </div>
            <label className={label}>
              {t("Reading direction")}
              <select className={field} value={direction} disabled={locked} onChange={(e) => setDirection(e.target.value as "ltr" | "rtl")}>
                <option value="ltr">{t("Left to right")}</option>
                <option value="rtl">{t("Right to left")}</option>
              </select>
            </label>
            <label className={label}>
              <span>
                {t("Publisher / license notice")} <span className="font-normal text-muted-foreground">{t("(optional)")}</span>
              </span>
              <textarea
                className="min-h-20 w-full rounded-lg border border-input bg-background px-3 py-2 text-sm disabled:opacity-60"
                maxLength={20000}
                placeholder={t("Copy the attribution supplied with your translation.")}
                value={attribution}
                disabled={locked}
                onChange={(e) => setAttribution(e.target.value)}
              />
            </label>
            {error && (
              <p role="alert" className="rounded-lg border border-destructive/40 bg-destructive/10 p-3 text-sm text-destructive">
                {error}
              </p>
            )}
            <div className="flex items-center justify-between gap-3">
              <span className="text-xs text-muted-foreground">{busy ? t("Importing your Bible…") : t("Stored on this device.")}</span>
              <div className="flex gap-2">
                <button type="button" className="h-9 rounded-lg border border-border px-3 text-sm" disabled={busy} onClick={close}>
                  {t("Cancel")}
                </button>
                <button type="submit" className="h-9 rounded-lg bg-primary px-3 text-sm font-medium text-primary-foreground disabled:opacity-60" disabled={busy}>
                  {importedId !== null ? t("Open imported Bible") : t("Add Bible")}
                </button>
              </div>
            </div>
          </form>
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
