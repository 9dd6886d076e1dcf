// The verse card editor: the Bible version, a format and a design with its text and background
// styling, the card drawn live at its full size (shown scaled over the design's own background),
// the user's own or an online photo, and saving the PNG or the quotation into Downloads. It holds
// the keyboard while it is open.

import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { Menu } from "@base-ui/react/menu";
import { Tabs } from "@base-ui/react/tabs";
import type { CatalogRow } from "../native/catalogRows";
import { isNative } from "../native/bridge";
import { errorText } from "../native/errors";
import { getChapter, saveExport, saveVerseCard } from "../native/commands";
import type { Translation } from "../native/types";
import { contentCatalogStore } from "../native/contentCatalog";
import { useTranslation } from "../preferences/i18n";
import type { Chapter } from "../reader/content";
import type { SelectedVerse } from "../reader/verseActions";
import { buildVerseIndex } from "../reader/verseIndex";
import { ModalDialog } from "../shared/ModalDialog";
import { notify } from "../shared/notifications";
import { useShellStores } from "../shared/ShellStores";
import {
  buildQuotation, cardFileBase, cardFonts, cardFormats, cardTemplates, contrastColor, drawCard, fontFamily, isEthiopic, mapVerseLabels, photoFileProblem, photoOverlay, quotationAttribution,
  type CardDesign, type CardFormat, type Quotation,
} from "./verseCard";
import { fetchPhoto, MAX_QUERY_LENGTH, quickSearches, searchPhotos, type OnlinePhoto } from "./photoSearch";
import { primaryButton, secondaryButton } from "../shared/StatusLine";

/** The Base64 text of a canvas's PNG, without the data-URL prefix. */
export function canvasPngBase64(canvas: HTMLCanvasElement): string {
  const url = canvas.toDataURL("image/png");
  return url.slice(url.indexOf(",") + 1);
}

const unavailable = "This passage is unavailable in that Bible version.";
const fontLabels = { classic: ["Noto Serif Ethiopic", "Classic serif"], clean: ["Noto Sans Ethiopic", "Clean sans"], modern: ["Abyssinica SIL", "Modern sans"] } as const;
const styles = [["regular", "Regular"], ["bold", "Bold"], ["italic", "Italic"]] as const;
const alignments = [["start", "Start"], ["center", "Center"], ["end", "End"]] as const;
const ratios: Record<CardFormat, string> = { square: "1:1", portrait: "4:5", story: "9:16" };
const defaultSolid = "#f2e8d8";
const defaultGradient = { from: "#e1e6ce", to: "#b8c9aa", color: "#253225" };

/** The design's background as the page draws it behind the preview and the template buttons. */
export function backgroundStyle(design: CardDesign): CSSProperties {
  const background = design.background;
  if ("solid" in background) return { backgroundColor: background.solid };
  if ("from" in background) return { backgroundImage: `linear-gradient(135deg, ${background.from}, ${background.to})` };
  const overlay = photoOverlay(design.color);
  return { backgroundImage: `linear-gradient(${overlay}, ${overlay}), url("${background.photo}")`, backgroundSize: "cover", backgroundPosition: "center" };
}

/** The translations that hold the chapter: the card's own and every other installed one. */
function versionChoices(translations: readonly Translation[], verses: readonly SelectedVerse[]): Translation[] {
  const first = verses[0];
  if (!first) return [];
  return translations.filter((tr) => tr.id === first.translationId || tr.books.some((book) => book.code === first.bookCode && book.chapters.includes(first.chapter)));
}

/** The chosen verses read again from another Bible, or the sentence that says why not. */
async function versesIn(translation: Translation, opened: readonly SelectedVerse[]): Promise<SelectedVerse[] | string> {
  const first = opened[0];
  const book = translation.books.find((b) => b.code === first.bookCode);
  if (!book || !book.chapters.includes(first.chapter)) return unavailable;
  const chapter = await getChapter<Chapter>({ translationId: translation.id, bookCode: first.bookCode, chapter: first.chapter });
  const index = buildVerseIndex(chapter.content);
  const labels = mapVerseLabels(opened.map((v) => v.verse), index);
  if (!labels) return unavailable;
  const location = { translationId: translation.id, bookCode: first.bookCode, chapter: first.chapter, bookName: book.name, abbreviation: translation.abbreviation, direction: translation.direction, language: translation.language };
  return labels.map((verse) => ({ ...location, verse, text: index.texts.get(verse) ?? "" }));
}

/** The browser's download of a file, outside the host. */
function download(name: string, href: string) {
  const link = document.createElement("a");
  link.href = href;
  link.download = name;
  link.click();
}

export function VerseCardDialog({ verses: opened, onClose }: { verses: SelectedVerse[]; onClose: () => void }) {
  const { t } = useTranslation();
  const stores = useShellStores();
  const translations = stores.library.getSnapshot().library.translations;
  const [verses, setVerses] = useState<SelectedVerse[]>(opened);
  const translation = translations.find((tr) => tr.id === verses[0]?.translationId);
  const quotation = useMemo(() => buildQuotation(verses, translation ? quotationAttribution(translation, contentCatalogStore.current().bibles as CatalogRow[]) : ""), [verses, translation]);
  const choices = useMemo(() => versionChoices(translations, opened), [translations, opened]);
  const [template, setTemplate] = useState(0);
  const [design, setDesign] = useState<CardDesign>(cardTemplates[0]);
  const [format, setFormat] = useState<CardFormat>("square");
  const [busy, setBusy] = useState(false);
  const [switching, setSwitching] = useState(false);
  const [drawing, setDrawing] = useState(false);
  const [ready, setReady] = useState(false);
  const [drawError, setDrawError] = useState("");
  const canvas = useRef<HTMLCanvasElement | null>(null);
  // The dialog's layer puts the card's canvas in the page after the dialog's first render: the
  // drawing waits for it.
  const [shownCanvas, setShownCanvas] = useState<HTMLCanvasElement | null>(null);
  const canvasRef = useCallback((element: HTMLCanvasElement | null) => {
    canvas.current = element;
    setShownCanvas(element);
  }, []);
  const picker = useRef<HTMLInputElement>(null);
  // The object URL of the imported photo, released when replaced and when the card closes.
  const localPhoto = useRef<string | null>(null);
  useEffect(() => () => {
    if (localPhoto.current) URL.revokeObjectURL(localPhoto.current);
  }, []);
  const locked = busy || switching;

  // The fonts are loaded for their texts and a photo is decoded before drawing; a drawing older
  // than the latest change is dropped.
  const photoSource = "photo" in design.background ? design.background.photo : null;
  useEffect(() => {
    if (typeof quotation === "string" || !shownCanvas) return;
    const target = shownCanvas;
    let current = true;
    setDrawing(true);
    setReady(false);
    setDrawError("");
    const fonts = cardFonts(design, quotation.language);
    const loading = typeof document !== "undefined" && document.fonts
      ? Promise.all([document.fonts.load(fonts.text, quotation.text), document.fonts.load(fonts.reference, quotation.reference), document.fonts.load(fonts.attribution, quotation.attribution || " ")]).catch(() => [])
      : Promise.resolve([]);
    const photo = photoSource ? decodePhoto(photoSource) : Promise.resolve(undefined);
    Promise.all([loading, photo]).then(
      ([, image]) => {
        if (!current) return;
        setDrawing(false);
        const drawn = drawCard(target, quotation, design, format, image);
        if (drawn === true) setReady(true);
        else setDrawError(t(drawn === false ? "This device could not create an image. You can still copy the quotation." : drawn));
      },
      () => {
        if (!current) return;
        setDrawing(false);
        setDrawError(t("This photo could not be opened."));
      },
    );
    return () => {
      current = false;
    };
  }, [quotation, design, photoSource, format, t, shownCanvas]);

  const change = (patch: Partial<CardDesign>) => setDesign((current) => ({ ...current, ...patch }));
  const takePhoto = (picture: Blob) => {
    if (localPhoto.current) URL.revokeObjectURL(localPhoto.current);
    localPhoto.current = URL.createObjectURL(picture);
    change({ background: { photo: localPhoto.current }, color: "#ffffff" });
  };
  const importPhoto = (file: File | undefined) => {
    if (!file) return;
    const problem = photoFileProblem(file);
    if (problem) notify.error(problem);
    else takePhoto(file);
  };

  const chooseVersion = async (id: number) => {
    if (id === opened[0]?.translationId) {
      setVerses(opened);
      return;
    }
    const target = translations.find((tr) => tr.id === id);
    if (!target) return;
    setSwitching(true);
    try {
      const found = await versesIn(target, opened);
      if (typeof found === "string") notify.error(found);
      else setVerses(found);
    } catch (error) {
      notify.error(errorText(error));
    } finally {
      setSwitching(false);
    }
  };

  // Every saving action holds the busy flag, which disables every control while it runs.
  const run = async (action: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    try {
      await action();
    } catch (error) {
      notify.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };
  const base = cardFileBase(verses);
  const saveImage = () =>
    run(async () => {
      if (!canvas.current || !ready) return;
      if (!isNative()) {
        download(`${base}.png`, canvas.current.toDataURL("image/png"));
        notify.success("Saved");
        return;
      }
      notify.saved(await saveVerseCard(`${base}.png`, canvasPngBase64(canvas.current)), "Image saved");
    });
  const saveQuotation = (q: Quotation) =>
    run(async () => {
      if (!isNative()) {
        const url = URL.createObjectURL(new Blob([q.quotation], { type: "text/markdown;charset=utf-8" }));
        download(`${base}.md`, url);
        setTimeout(() => URL.revokeObjectURL(url), 1000);
        notify.success("Saved");
        return;
      }
      notify.saved(await saveExport(`${base}.md`, q.quotation), "Quotation saved");
    });
  const copyQuotation = (q: Quotation) =>
    navigator.clipboard.writeText(q.quotation).then(
      () => notify.success("Copied"),
      () => notify.error("The clipboard could not be opened. Save the quotation instead."),
    );

  return (
    // Escape closes the card, except while busy; with its menu open, only the menu.
    <ModalDialog onClose={onClose} locked={locked} outsidePress={false} labelledBy="verse-card-title" backdropClassName="fixed inset-0 z-50 bg-background" className="fixed inset-0 z-50 flex flex-col bg-background">
      <header className="flex items-center gap-3 border-b border-border p-4">
        <button type="button" className={secondaryButton} disabled={locked} onClick={onClose}>{t("Back")}</button>
        <h2 id="verse-card-title" className="flex-1 font-display text-xl font-semibold">{t("Verse card")}</h2>
        {typeof quotation !== "string" && (
          <>
            <Menu.Root>
              <Menu.Trigger className={secondaryButton} disabled={locked}>{t("More actions")}</Menu.Trigger>
              <Menu.Portal>
                <Menu.Positioner align="end" sideOffset={4} className="z-[60]">
                  <Menu.Popup className="min-w-48 rounded-xl border border-border bg-popover p-1 text-sm text-popover-foreground shadow-xl outline-none">
                    <Menu.Item className={menuItem} disabled={locked} onClick={() => void saveQuotation(quotation)}>{t("Save quotation")}</Menu.Item>
                    <Menu.Item className={menuItem} disabled={locked} onClick={() => void copyQuotation(quotation)}>{t("Copy quotation")}</Menu.Item>
                  </Menu.Popup>
                </Menu.Positioner>
              </Menu.Portal>
            </Menu.Root>
            <button type="button" className={primaryButton} disabled={locked || !ready} onClick={() => void saveImage()}>
              {t(busy ? "Saving…" : "Save image")}
            </button>
          </>
        )}
      </header>
      {typeof quotation === "string" ? (
        <p role="alert" className="p-6">{t(quotation)}</p>
      ) : (
        <div className="flex min-h-0 flex-1 gap-6 p-6">
          <section aria-labelledby="card-appearance" className="flex w-72 shrink-0 flex-col gap-4 overflow-y-auto">
            <h3 id="card-appearance" className="text-sm font-semibold">{t("Card appearance")}</h3>
            <label className="flex flex-col gap-1 text-sm font-medium">
              {t("Bible version")}
              <select
                className="h-9 rounded-md border border-border bg-background px-2 font-normal"
                value={verses[0]?.translationId}
                disabled={locked || choices.length < 2}
                onChange={(event) => void chooseVersion(Number(event.target.value))}
              >
                {choices.map((choice) => <option key={choice.id} value={choice.id}>{`${choice.abbreviation} · ${choice.name}`}</option>)}
              </select>
            </label>
            {switching && <p role="status" className="text-sm text-muted-foreground">{t("Loading verse text…")}</p>}
            <fieldset className="flex flex-col gap-1" disabled={locked}>
              <legend className="text-sm font-medium">{t("Format")}</legend>
              {(Object.keys(cardFormats) as CardFormat[]).map((key) => (
                <label key={key} className="flex items-center gap-2 text-sm">
                  <input type="radio" name="card-format" checked={format === key} onChange={() => setFormat(key)} />
                  {t(cardFormats[key].label)} <span className="text-muted-foreground">{ratios[key]}</span>
                </label>
              ))}
            </fieldset>
            <Tabs.Root defaultValue="templates" className="flex flex-col gap-3">
              <Tabs.List className="flex gap-1 rounded-lg bg-muted p-1">
                {(["Templates", "Text", "Background"] as const).map((tab) => (
                  <Tabs.Tab key={tab} value={tab.toLowerCase()} className="flex-1 rounded-md px-2 py-1 text-sm data-[active]:bg-background data-[active]:shadow-sm">{t(tab)}</Tabs.Tab>
                ))}
              </Tabs.List>
              <Tabs.Panel value="templates" className="grid grid-cols-2 gap-2">
                {cardTemplates.map((entry, index) => (
                  <button
                    key={entry.name}
                    type="button"
                    aria-pressed={template === index}
                    aria-label={entry.name}
                    disabled={locked}
                    className="flex aspect-square flex-col justify-between overflow-hidden rounded-lg border border-border p-2 text-left aria-[pressed=true]:ring-2 aria-[pressed=true]:ring-primary"
                    style={{ ...backgroundStyle(entry), color: entry.color, fontFamily: fontFamily(entry.font, quotation.language) }}
                    onClick={() => {
                      setTemplate(index);
                      setDesign(cardTemplates[index]);
                    }}
                  >
                    <span className="line-clamp-4 text-xs" style={{ fontWeight: entry.style === "bold" ? 700 : undefined, fontStyle: entry.style === "italic" ? "italic" : undefined, textAlign: entry.alignment }}>{verses[0]?.text}</span>
                    <span className="text-[10px] font-semibold">{entry.name}</span>
                  </button>
                ))}
              </Tabs.Panel>
              <Tabs.Panel value="text">
                <fieldset className="flex flex-col gap-3" disabled={locked}>
                  <label className="flex flex-col gap-1 text-sm font-medium">
                    {t("Font")}
                    <select className="h-9 rounded-md border border-border bg-background px-2 font-normal" value={design.font} onChange={(event) => change({ font: event.target.value as CardDesign["font"] })}>
                      {(Object.keys(fontLabels) as CardDesign["font"][]).map((key) => <option key={key} value={key}>{t(fontLabels[key][isEthiopic(quotation.language) ? 0 : 1])}</option>)}
                    </select>
                  </label>
                  <Choice legend={t("Font style")} name="card-style" options={styles} value={design.style} onChange={(style) => change({ style })} />
                  <label className="flex flex-col gap-1 text-sm font-medium">
                    <span className="flex justify-between">{t("Text size")}<span className="font-normal text-muted-foreground">{`${design.size} px`}</span></span>
                    <input type="range" min={34} max={104} step={1} value={design.size} onChange={(event) => change({ size: Number(event.target.value) })} />
                  </label>
                  <Choice legend={t("Alignment")} name="card-alignment" options={alignments} value={design.alignment} onChange={(alignment) => change({ alignment })} />
                  <ColorField label={t("Text color")} value={design.color} onChange={(color) => change({ color })} />
                  <button type="button" className={secondaryButton} onClick={() => {
                    const chosen = cardTemplates[template];
                    change({ color: chosen.color, font: chosen.font, style: chosen.style, alignment: chosen.alignment, size: chosen.size, frame: chosen.frame });
                  }}>
                    {t("Reset styling")}
                  </button>
                </fieldset>
              </Tabs.Panel>
              <Tabs.Panel value="background" className="flex flex-col gap-3">
                <fieldset className="flex flex-col gap-3" disabled={locked}>
                  <div className="flex gap-1">
                    <button type="button" className={`${secondaryButton} flex-1 aria-[pressed=true]:ring-2 aria-[pressed=true]:ring-primary`} aria-pressed={"solid" in design.background} onClick={() => {
                      if ("solid" in design.background) return;
                      change({ background: { solid: defaultSolid }, color: contrastColor(defaultSolid) });
                    }}>
                      {t("Solid")}
                    </button>
                    <button type="button" className={`${secondaryButton} flex-1 aria-[pressed=true]:ring-2 aria-[pressed=true]:ring-primary`} aria-pressed={"from" in design.background} onClick={() => {
                      if ("from" in design.background) return;
                      change({ background: { from: defaultGradient.from, to: defaultGradient.to }, color: defaultGradient.color });
                    }}>
                      {t("Gradient")}
                    </button>
                  </div>
                  {"solid" in design.background && (
                    <ColorField label={t("Background color")} value={design.background.solid} onChange={(solid) => change({ background: { solid }, color: contrastColor(solid) })} />
                  )}
                  {"from" in design.background && (
                    <>
                      <ColorField label={t("Start color")} value={design.background.from} onChange={(from) => setDesign((current) => ("from" in current.background ? { ...current, background: { ...current.background, from } } : current))} />
                      <ColorField label={t("End color")} value={design.background.to} onChange={(to) => setDesign((current) => ("from" in current.background ? { ...current, background: { ...current.background, to } } : current))} />
                    </>
                  )}
                  <button type="button" className={secondaryButton} onClick={() => picker.current?.click()}>
                    {t("Import photo")}
                  </button>
                  <input ref={picker} type="file" hidden accept="image/jpeg,image/png,image/webp" data-card-photo="" onChange={(event) => {
                    importPhoto(event.target.files?.[0]);
                    event.target.value = "";
                  }} />
                </fieldset>
                <OnlinePhotos disabled={locked} onPicked={takePhoto} />
              </Tabs.Panel>
            </Tabs.Root>
          </section>
          <div className="grid min-h-0 flex-1 place-items-center overflow-auto">
            <div className="relative max-h-full max-w-full overflow-hidden rounded-xl shadow-lg" style={{ ...backgroundStyle(design), aspectRatio: `1080 / ${cardFormats[format].height}`, height: "100%" }}>
              <canvas ref={canvasRef} data-verse-card="" className={`h-full w-full ${drawError ? "invisible" : ""}`} />
              {(drawing || drawError) && (
                <p role={drawError ? "alert" : "status"} className="absolute inset-x-4 top-1/2 -translate-y-1/2 rounded-md bg-background/90 p-3 text-center text-sm">
                  {drawError || t("Creating your verse card…")}
                </p>
              )}
            </div>
          </div>
        </div>
      )}
    </ModalDialog>
  );
}

const menuItem = "flex cursor-default items-center rounded-md px-3 py-2 outline-none data-[highlighted]:bg-accent data-[disabled]:opacity-50";

function decodePhoto(source: string): Promise<HTMLImageElement> {
  const image = new Image();
  image.src = source;
  return image.decode().then(() => image);
}

function Choice<T extends string>(props: { legend: string; name: string; options: ReadonlyArray<readonly [T, string]>; value: T; onChange: (value: T) => void }) {
  const { t } = useTranslation();
  return (
    <fieldset className="flex flex-col gap-1">
      <legend className="text-sm font-medium">{props.legend}</legend>
      <div className="flex gap-3">
        {props.options.map(([value, label]) => (
          <label key={value} className="flex items-center gap-1 text-sm">
            <input type="radio" name={props.name} checked={props.value === value} onChange={() => props.onChange(value)} />
            {t(label)}
          </label>
        ))}
      </div>
    </fieldset>
  );
}

function ColorField(props: { label: string; value: string; onChange: (value: string) => void }): ReactNode {
  return (
    <label className="flex items-center justify-between gap-2 text-sm font-medium">
      {props.label}
      <input type="color" className="h-8 w-12 rounded border border-border" value={props.value} onChange={(event) => props.onChange(event.target.value)} />
    </label>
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
