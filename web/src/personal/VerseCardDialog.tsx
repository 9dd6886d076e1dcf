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
import { fetchPhoto, MAX_QUERY_LENGTH, quickSearches, searchPhotos, type OnlinePhoto } from "./photoSearch";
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
  const takePhoto = (picture: Blob) => {
    if (localPhoto.current) URL.revokeObjectURL(localPhoto.current);
    localPhoto.current = URL.createObjectURL(picture);
    setError("");
    setDesign((current) => ({ ...current, background: { photo: localPhoto.current! }, color: "#ffffff" }));
  };
  const importPhoto = (file: File | undefined) => {
    if (!file) return;
    const problem = photoFileProblem(file);
    if (problem) setError(t(problem));
    else takePhoto(file);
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
          <div className="flex w-64 shrink-0 flex-col gap-4 overflow-y-auto">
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
            <OnlinePhotos disabled={saving} onPicked={takePhoto} />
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

/** "Online photos": a search of CC0 photos; a new search or pick stops the one before. */
function OnlinePhotos(props: { disabled: boolean; onPicked: (picture: Blob) => void }) {
  const { t } = useTranslation();
  const [query, setQuery] = useState("");
  const [photos, setPhotos] = useState<OnlinePhoto[]>([]);
  const [status, setStatus] = useState("");
  const running = useRef<AbortController | null>(null);
  useEffect(() => () => running.current?.abort(), []);
  const start = () => {
    running.current?.abort();
    running.current = new AbortController();
    return running.current.signal;
  };
  const search = async (text: string) => {
    if (!text.trim()) return;
    const signal = start();
    setStatus("Searching…");
    try {
      const found = await searchPhotos(text.trim(), signal);
      if (signal.aborted) return;
      setPhotos(found);
      setStatus(found.length === 0 ? "No photos found. Try a different search." : "");
    } catch {
      if (!signal.aborted) setStatus("Could not load online photos.");
    }
  };
  const pick = async (photo: OnlinePhoto) => {
    const signal = start();
    setStatus("Loading photo…");
    try {
      const picture = await fetchPhoto(photo.thumbnail, signal);
      if (signal.aborted) return;
      setStatus("");
      props.onPicked(picture);
    } catch (error) {
      if (!signal.aborted) setStatus(errorText(error));
    }
  };
  return (
    <section aria-label={t("Online photos")} className="flex flex-col gap-2">
      <h3 className="text-sm font-medium">{t("Online photos")}</h3>
      <p className="text-xs text-muted-foreground">{t("CC0 photos from Wikimedia Commons")}</p>
      <form
        className="flex gap-1"
        onSubmit={(event) => {
          event.preventDefault();
          void search(query);
        }}
      >
        <input
          aria-label={t("Search online photos")}
          className="h-9 min-w-0 flex-1 rounded-md border border-border bg-background px-2 text-sm"
          maxLength={MAX_QUERY_LENGTH}
          value={query}
          disabled={props.disabled}
          onChange={(event) => setQuery(event.target.value)}
        />
        <button type="submit" className={secondaryButton} disabled={props.disabled || !query.trim()}>{t("Search")}</button>
      </form>
      <div className="flex flex-wrap gap-1">
        {quickSearches.map((quick) => (
          <button key={quick.label} type="button" className="rounded-full border border-border px-2 py-0.5 text-xs" disabled={props.disabled} onClick={() => {
            setQuery(quick.query);
            void search(quick.query);
          }}>
            {t(quick.label)}
          </button>
        ))}
      </div>
      {status && <p role="status" className="text-xs text-muted-foreground">{t(status)}</p>}
      <div className="grid grid-cols-3 gap-1">
        {photos.map((photo) => (
          <button key={photo.thumbnail} type="button" title={photo.title} aria-label={photo.title} className="aspect-square overflow-hidden rounded-md border border-border" disabled={props.disabled} onClick={() => void pick(photo)}>
            <img src={photo.thumbnail} alt="" referrerPolicy="no-referrer" loading="lazy" className="h-full w-full object-cover" />
          </button>
        ))}
      </div>
    </section>
  );
}
