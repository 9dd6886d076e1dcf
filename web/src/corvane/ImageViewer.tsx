// The image viewer of a topic's graphics: one stored image at a time with its place in the
// gallery, zoom (also by double-click; a zoomed image can be dragged), the previous and next
// image (buttons, arrow keys and a horizontal swipe), the gallery's thumbnails, and saving the
// image into the Downloads folder (or, in a browser, downloading it).

import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { Dialog } from "@base-ui/react/dialog";
import ChevronLeft from "lucide-react/icons/chevron-left";
import ChevronRight from "lucide-react/icons/chevron-right";
import Download from "lucide-react/icons/download";
import X from "lucide-react/icons/x";
import ZoomIn from "lucide-react/icons/zoom-in";
import ZoomOut from "lucide-react/icons/zoom-out";
import { isNative } from "../native/bridge";
import { saveExport } from "../native/commands";
import { toBase64 } from "../native/uploads";
import { fill, useTranslation } from "../preferences/i18n";
import { notify } from "../shared/notifications";
import type { CorvaneStore } from "./corvaneStore";
import type { Language } from "./validation";
import { useOpenerFocus } from "../shared/openerFocus";

export interface GalleryImage {
  url: string;
  format: "square" | "story";
  /** The image's place in its group, from 1. */
  n: number;
}

const EXTENSIONS: Record<string, string> = { "image/webp": "webp", "image/png": "png", "image/jpeg": "jpg", "image/gif": "gif", "image/avif": "avif" };

/** The file name a saved graphic takes, or null for an image type that cannot be saved. */
export function imageFileName(topicId: string, language: Language, image: Pick<GalleryImage, "format" | "n">, type: string): string | null {
  const extension = EXTENSIONS[type.toLowerCase()];
  if (!extension) return null;
  const topic = topicId.replaceAll("/", "-").slice(0, 120);
  return `corvane-${topic}-${language}-${image.format}-${image.n}.${extension}`;
}

/** A swipe's step: −1 (to the previous image), 1 (to the next) or 0 (not a swipe). */
export function swipeStep(dx: number, dy: number): -1 | 0 | 1 {
  if (Math.abs(dx) <= Math.max(44, 1.5 * Math.abs(dy))) return 0;
  return dx < 0 ? 1 : -1;
}

/** A stored graphic as an object URL while shown: "loading", the URL, or "missing". */
function useStoredImage(store: CorvaneStore, url: string): "loading" | "missing" | string {
  const [shown, setShown] = useState<{ url: string; state: string } | null>(null);
  useEffect(() => {
    let live = true;
    let objectUrl: string | null = null;
    store.graphic(url).then(
      (blob) => {
        if (!live) return;
        if (blob) objectUrl = URL.createObjectURL(blob);
        setShown({ url, state: objectUrl ?? "missing" });
      },
      () => live && setShown({ url, state: "missing" }),
    );
    return () => {
      live = false;
      if (objectUrl) URL.revokeObjectURL(objectUrl);
    };
  }, [store, url]);
  return shown && shown.url === url ? shown.state : "loading";
}

function Thumbnail({ store, image, current, label, onChoose }: { store: CorvaneStore; image: GalleryImage; current: boolean; label: string; onChoose: () => void }) {
  const state = useStoredImage(store, image.url);
  const ready = state !== "loading" && state !== "missing";
  return (
    <li>
      <button
        type="button"
        aria-label={label}
        aria-current={current ? "true" : undefined}
        disabled={!ready}
        className="block h-14 w-14 overflow-hidden rounded-md border-2 border-transparent bg-muted aria-[current=true]:border-primary disabled:opacity-50"
        onClick={onChoose}
      >
        {ready && <img src={state} alt="" className="h-full w-full object-cover" />}
      </button>
    </li>
  );
}

const tool = "grid h-9 w-9 place-items-center rounded-full hover:bg-accent disabled:opacity-40";

export function ImageViewer({ store, images, index, topicId, language, title, onIndex, onClose }: {
  store: CorvaneStore;
  images: GalleryImage[];
  /** The image shown, or null when the viewer is closed. */
  index: number | null;
  topicId: string;
  language: Language;
  title: string;
  onIndex: (index: number) => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const open = index !== null && images.length > 0;
  const at = open ? Math.min(Math.max(0, index), images.length - 1) : 0;
  const image = images[at];
  const finalFocus = useOpenerFocus(open);
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/70" />
        <Dialog.Popup finalFocus={finalFocus} className="fixed inset-2 z-50 flex flex-col gap-2 rounded-2xl border border-border bg-popover p-3 text-popover-foreground shadow-2xl sm:inset-6" data-image-viewer="">
          <Dialog.Title className="sr-only">{title}</Dialog.Title>
          {image && <ViewerBody key={image.url} store={store} images={images} at={at} image={image} topicId={topicId} language={language} onIndex={onIndex} t={t} />}
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function ViewerBody({ store, images, at, image, topicId, language, onIndex, t }: {
  store: CorvaneStore;
  images: GalleryImage[];
  at: number;
  image: GalleryImage;
  topicId: string;
  language: Language;
  onIndex: (index: number) => void;
  t: (text: string) => string;
}) {
  const state = useStoredImage(store, image.url);
  const [zoomed, setZoomed] = useState(false);
  const [offset, setOffset] = useState({ x: 0, y: 0 });
  const [saving, setSaving] = useState(false);
  const press = useRef<{ x: number; y: number; from: { x: number; y: number }; mouse: boolean } | null>(null);
  const step = (by: -1 | 1) => {
    const next = at + by;
    if (next >= 0 && next < images.length) onIndex(next);
  };
  const toggleZoom = () => {
    setZoomed((value) => !value);
    setOffset({ x: 0, y: 0 });
  };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      if (event.key === "ArrowLeft") step(-1);
      else if (event.key === "ArrowRight") step(1);
      else return;
      event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const save = async () => {
    setSaving(true);
    try {
      const blob = await store.graphic(image.url);
      if (!blob) throw new Error();
      const name = imageFileName(topicId, language, image, blob.type);
      if (!name) {
        notify.error("Unsupported image format.");
        return;
      }
      if (isNative()) {
        notify.saved(await saveExport(name, toBase64(new Uint8Array(await blob.arrayBuffer()))), "Image saved");
      } else {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(blob);
        link.download = name;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 0);
        notify.success("Image download started.");
      }
    } catch {
      notify.error("Could not save the image.");
    } finally {
      setSaving(false);
    }
  };

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    press.current = { x: event.clientX, y: event.clientY, from: offset, mouse: event.pointerType === "mouse" };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const start = press.current;
    if (!start || !zoomed || !start.mouse) return;
    setOffset({ x: start.from.x + event.clientX - start.x, y: start.from.y + event.clientY - start.y });
  };
  const onPointerUp = (event: ReactPointerEvent<HTMLDivElement>) => {
    const start = press.current;
    press.current = null;
    if (!start || zoomed) return;
    const by = swipeStep(event.clientX - start.x, event.clientY - start.y);
    if (by) step(by);
  };

  const ready = state !== "loading" && state !== "missing";
  return (
    <>
      <div className="flex items-center gap-1">
        <span className="px-2 text-sm tabular-nums" data-image-place="">{`${at + 1} / ${images.length}`}</span>
        <span className="flex-1" />
        <button type="button" className={tool} aria-label={zoomed ? t("Zoom out") : t("Zoom in")} title={zoomed ? t("Zoom out") : t("Zoom in")} aria-pressed={zoomed} disabled={!ready} onClick={toggleZoom}>
          {zoomed ? <ZoomOut className="h-4 w-4" aria-hidden /> : <ZoomIn className="h-4 w-4" aria-hidden />}
        </button>
        <button type="button" className="flex h-9 items-center gap-1 rounded-lg border border-border px-3 text-sm hover:bg-accent disabled:opacity-50" disabled={!ready || saving} onClick={() => void save()}>
          <Download className="h-4 w-4" aria-hidden />
          {t("Save image")}
        </button>
        <Dialog.Close className={tool} aria-label={t("Close")} title={t("Close")}>
          <X className="h-4 w-4" aria-hidden />
        </Dialog.Close>
      </div>
      <div className="relative flex min-h-0 flex-1 items-center gap-2">
        <button type="button" className={tool} aria-label={t("Previous image")} title={t("Previous image")} disabled={at === 0} onClick={() => step(-1)}>
          <ChevronLeft className="h-5 w-5" aria-hidden />
        </button>
        <div
          className={`relative flex h-full min-w-0 flex-1 touch-none select-none items-center justify-center overflow-hidden ${zoomed ? "cursor-grab" : ""}`}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
          onPointerCancel={() => (press.current = null)}
          onDoubleClick={() => ready && toggleZoom()}
          data-image-stage=""
        >
          {state === "loading" ? (
            <p role="status" className="text-sm text-muted-foreground">{t("Loading image…")}</p>
          ) : state === "missing" ? (
            <p role="alert" className="text-sm text-muted-foreground">{t("Image unavailable")}</p>
          ) : (
            <img
              src={state}
              alt=""
              draggable={false}
              className={zoomed ? "max-w-none" : "max-h-full max-w-full object-contain"}
              style={zoomed ? { transform: `translate(${offset.x}px, ${offset.y}px) scale(2)` } : undefined}
            />
          )}
        </div>
        <button type="button" className={tool} aria-label={t("Next image")} title={t("Next image")} disabled={at === images.length - 1} onClick={() => step(1)}>
          <ChevronRight className="h-5 w-5" aria-hidden />
        </button>
      </div>
      <nav aria-label={t("Gallery images")}>
        <ul className="flex gap-2 overflow-x-auto p-1">
          {images.map((entry, k) => (
            <Thumbnail key={entry.url} store={store} image={entry} current={k === at} label={fill("{n} / {total}", { n: k + 1, total: images.length })} onChoose={() => onIndex(k)} />
          ))}
        </ul>
      </nav>
    </>
  );
}
