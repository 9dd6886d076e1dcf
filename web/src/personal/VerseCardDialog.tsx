// The verse card editor: a design and a format, the card drawn live at its full size (shown
// scaled), the user's own photo as a background, and saving the PNG into Downloads. The rest of
// the window is inert while it is open.

import { useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { errorText } from "../native/errors";
import { saveVerseCard } from "../native/commands";
import { useTranslation } from "../preferences/i18n";
import type { SelectedVerse } from "../reader/verseActions";
import { useShellStores } from "../shell/ShellStores";
import { buildQuotation, cardFileBase, cardFormats, cardTemplates, drawCard, photoFileProblem, type CardDesign, type CardFormat } from "./verseCard";
import { primaryButton, secondaryButton } from "./StatusLine";

/** The Base64 text of a canvas's PNG, without the data-URL prefix. */
export function canvasPngBase64(canvas: HTMLCanvasElement): string {
  const url = canvas.toDataURL("image/png");
  return url.slice(url.indexOf(",") + 1);
}

export function VerseCardDialog({ verses, onClose }: { verses: SelectedVerse[]; onClose: () => void }) {
  const { t } = useTranslation();
  const stores = useShellStores();
  const translation = stores.library.getSnapshot().library.translations.find((tr) => tr.id === verses[0]?.translationId);
  const quotation = useMemo(() => buildQuotation(verses, translation?.attribution ?? ""), [verses, translation]);
  const [template, setTemplate] = useState(0);
  const [design, setDesign] = useState<CardDesign>(cardTemplates[0]);
  const [format, setFormat] = useState<CardFormat>("square");
  const [saving, setSaving] = useState(false);
  const [drawing, setDrawing] = useState(false);
  const [error, setError] = useState("");
  const canvas = useRef<HTMLCanvasElement>(null);
  const picker = useRef<HTMLInputElement>(null);
  // The object URL of the imported photo, released when replaced and when the card closes.
  const localPhoto = useRef<string | null>(null);
  useEffect(() => () => {
    if (localPhoto.current) URL.revokeObjectURL(localPhoto.current);
  }, []);

  // A photo is decoded before drawing; a drawing older than the latest change is dropped.
  const photoSource = "photo" in design.background ? design.background.photo : null;
  useEffect(() => {
    if (typeof quotation === "string" || !canvas.current) return;
    const target = canvas.current;
    let current = true;
    const draw = (photo?: HTMLImageElement) => {
      if (!current) return;
      setDrawing(false);
      if (!drawCard(target, quotation, design, format, photo)) setError(t("This device could not create an image. You can still copy the quotation."));
    };
    if (!photoSource) {
      draw();
      return;
    }
    setDrawing(true);
    const image = new Image();
    image.src = photoSource;
    image.decode().then(
      () => draw(image),
      () => {
        if (!current) return;
        setDrawing(false);
        setError(t("This photo could not be opened."));
      },
    );
    return () => {
      current = false;
    };
  }, [quotation, design, photoSource, format, t]);

  const chooseTemplate = (index: number) => {
    setTemplate(index);
    setDesign(cardTemplates[index]);
    setError("");
  };
  const importPhoto = (file: File | undefined) => {
    if (!file) return;
    const problem = photoFileProblem(file);
    if (problem) {
      setError(t(problem));
      return;
    }
    if (localPhoto.current) URL.revokeObjectURL(localPhoto.current);
    localPhoto.current = URL.createObjectURL(file);
    setError("");
    setDesign((current) => ({ ...current, background: { photo: localPhoto.current! }, color: "#ffffff" }));
  };

  const save = async () => {
    if (!canvas.current || saving) return;
    setSaving(true);
    setError("");
    try {
      const path = await saveVerseCard(`${cardFileBase(verses)}.png`, canvasPngBase64(canvas.current));
      toast.success(t("Verse card saved"), { description: path, duration: 8_000 });
    } catch (e) {
      setError(t(errorText(e)));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="fixed inset-0 z-50 flex flex-col bg-background" role="dialog" aria-modal="true" aria-labelledby="verse-card-title">
      <header className="flex items-center gap-3 border-b border-border p-4">
        <h2 id="verse-card-title" className="flex-1 font-display text-xl font-semibold">{t("Verse card")}</h2>
        <button type="button" className={secondaryButton} disabled={saving} onClick={onClose}>{t("Close")}</button>
        <button type="button" className={primaryButton} disabled={saving || drawing || typeof quotation === "string"} onClick={() => void save()}>
          {t(saving ? "Saving…" : "Save image")}
        </button>
      </header>
      {typeof quotation === "string" ? (
        <p role="alert" className="p-6">{t(quotation)}</p>
      ) : (
        <div className="flex min-h-0 flex-1 gap-6 p-6">
          <div className="flex w-64 shrink-0 flex-col gap-4">
            <fieldset className="flex flex-col gap-1">
              <legend className="text-sm font-medium">{t("Format")}</legend>
              {(Object.keys(cardFormats) as CardFormat[]).map((key) => (
                <label key={key} className="flex items-center gap-2 text-sm">
                  <input type="radio" name="card-format" checked={format === key} onChange={() => setFormat(key)} />
                  {t(cardFormats[key].label)}
                </label>
              ))}
            </fieldset>
            <fieldset className="grid grid-cols-2 gap-2">
              <legend className="text-sm font-medium">{t("Design")}</legend>
              {cardTemplates.map((entry, index) => (
                <button
                  key={entry.name}
                  type="button"
                  aria-pressed={template === index && design === entry}
                  className={`${secondaryButton} aria-[pressed=true]:ring-2 aria-[pressed=true]:ring-primary`}
                  onClick={() => chooseTemplate(index)}
                >
                  {entry.name}
                </button>
              ))}
            </fieldset>
            <fieldset className="flex flex-col gap-1">
              <legend className="text-sm font-medium">{t("Background")}</legend>
              <button type="button" className={secondaryButton} disabled={saving} onClick={() => picker.current?.click()}>
                {t("Import photo")}
              </button>
              <input ref={picker} type="file" hidden accept="image/jpeg,image/png,image/webp" data-card-photo="" onChange={(event) => {
                importPhoto(event.target.files?.[0]);
                event.target.value = "";
              }} />
            </fieldset>
            {drawing && <p role="status" className="text-sm text-muted-foreground">{t("Creating your verse card…")}</p>}
            {error && <p role="alert" className="text-sm text-destructive">{error}</p>}
          </div>
          <div className="grid min-h-0 flex-1 place-items-center overflow-auto">
            <canvas ref={canvas} data-verse-card="" className="max-h-full max-w-full rounded-xl shadow-lg" style={{ aspectRatio: `${1080} / ${cardFormats[format].height}` }} />
          </div>
        </div>
      )}
    </div>
  );
}
