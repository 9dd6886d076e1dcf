// Media import, playback of saved files and verse timings of chapter recordings.

import { convertFileSrc, invoke } from "./bridge";
import { getAudioChapter } from "./commands";
import { toBase64, uploadBytes } from "./uploads";
import type { MediaItem, MediaPassage, MediaSource, VerseTiming } from "./types";
import { audioEditions, type AudioEdition } from "./contentCatalog";

export const MEDIA_IMPORT_LIMIT = 100_000_000;
const mediaExtensions = [".mp3", ".m4a", ".ogg", ".wav", ".mp4", ".webm"];
export const mediaImportRefusal = "Choose an MP3, M4A, OGG, WAV, MP4 or WebM file under 100 MB.";

/** Whether a file may be imported, judged before anything is read. */
export function isImportableMedia(file: { name: string; size: number }): boolean {
  const name = file.name.toLowerCase();
  return file.size <= MEDIA_IMPORT_LIMIT && mediaExtensions.some((extension) => name.endsWith(extension));
}

export async function importMediaFile(file: File, passage: MediaPassage | null = null, attribution: string | null = null): Promise<MediaItem> {
  if (!isImportableMedia(file)) throw new Error(mediaImportRefusal);
  // The file goes through an upload as it is; only a host without uploads gets it in base64.
  const token = await uploadBytes("import_media_file", file);
  const bytes = token === null ? { data: toBase64(new Uint8Array(await file.arrayBuffer())) } : { upload: token };
  return invoke<MediaItem>("import_media_file", {
    input: { id: crypto.randomUUID(), name: file.name, ...bytes, passage, attribution },
  });
}

const mediaTypes: Record<string, string> = {
  mp3: "audio/mpeg",
  m4a: "audio/mp4",
  ogg: "audio/ogg",
  wav: "audio/wav",
  mp4: "video/mp4",
  webm: "video/webm",
};

export interface PlayableSource {
  url: string;
  release(): void;
}

/** A URL the media element can play: a stream plays from its own URL; a saved file is fetched
 * through the asset protocol and played from an in-memory object URL typed by its extension. */
export async function playableSource(source: Pick<MediaSource, "url" | "localPath">, signal?: AbortSignal): Promise<PlayableSource> {
  if (!source.localPath) return { url: source.url, release: () => {} };
  let blob: Blob;
  try {
    const response = await fetch(convertFileSrc(source.localPath), { signal });
    if (!response.ok) throw new Error(String(response.status));
    blob = await response.blob();
  } catch (error) {
    if (signal?.aborted) throw error;
    throw new Error("The saved recording could not be opened. Try downloading or importing it again.", { cause: error });
  }
  const extension = source.localPath.split(".").pop()?.toLowerCase() ?? "";
  const type = mediaTypes[extension];
  const typed = type ? new Blob([blob], { type }) : blob;
  const url = URL.createObjectURL(typed);
  return { url, release: () => URL.revokeObjectURL(url) };
}

/** The first edition of the list whose id followed by "-" begins the item's id. */
export function editionOfMedia(id: string, editions: AudioEdition[] = audioEditions()): AudioEdition | undefined {
  return editions.find((edition) => id.startsWith(edition.id + "-"));
}

/** The edition whose verse timings a recording can have, or undefined. */
export function timedEditionOf(item: Pick<MediaItem, "id" | "kind" | "passage">, editions: AudioEdition[] = audioEditions()): AudioEdition | undefined {
  const passage = item.passage;
  if (item.kind !== "audio" || !passage) return undefined;
  const edition = editionOfMedia(item.id, editions);
  if (!edition || edition.timing === "none") return undefined;
  if (item.id !== `${edition.id}-${passage.bookCode}-${passage.chapter}`) return undefined;
  if (passage.abbreviation.toLowerCase() !== edition.abbreviation.toLowerCase() || passage.language !== edition.language) return undefined;
  return edition;
}

/** The verse timings of a recording: its own, else the publisher's for its chapter. */
export async function verseTimingsOf(item: Pick<MediaItem, "id" | "kind" | "passage" | "verseTimings"> & { url?: string }): Promise<VerseTiming[]> {
  if (item.verseTimings.length > 0) return item.verseTimings;
  const edition = timedEditionOf(item);
  if (!edition || !item.passage) throw new Error("Verse timings are not supplied for this recording.");
  const reply = await getAudioChapter(item.passage.bookCode, item.passage.chapter, edition.id, true);
  if (reply.id !== item.id || (item.url !== undefined && reply.url !== item.url)) {
    throw new Error("These verse timings belong to a different recording.");
  }
  if (reply.verseTimings.length === 0) throw new Error("Verse timings are unavailable for this chapter.");
  return reply.verseTimings;
}
