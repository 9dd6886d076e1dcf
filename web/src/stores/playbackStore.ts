// What the one media player plays and what it reads aloud: the source chosen (a chapter of an
// audio edition or a saved item), the request that is opening one, and the verse being read,
// which the reader follows. Only the newest opening request is applied.

import { getAudioChapter, getMediaSource } from "../native/commands";
import { timedEditionOf, verseTimingsOf } from "../native/media";
import { errorText } from "../native/errors";
import type { MediaPassage, MediaSource } from "../native/types";
import { audioEditions } from "../native/contentCatalog";
import { RequestCounter, Store } from "./store";
import { startPosition } from "./playerLogic";

export interface NowPlaying extends MediaSource {
  editionId: string | null;
  playbackId: number;
  autoPlay: boolean;
}

export interface AudioReading {
  sourceId: string;
  passage: MediaPassage;
  verse: string;
}

export interface PlaybackState {
  nowPlaying: NowPlaying | null;
  opening: boolean;
  error: string;
  reading: AudioReading | null;
  /** The verse timings asked for the source playing: whether they are on their way, and why
   * they could not be had. */
  timings: { loading: boolean; error: string };
}

const noTimingsRequest = { loading: false, error: "" };

/** Whether the source can be given its publisher's verse timings. */
export function supportsTimings(source: MediaSource): boolean {
  return timedEditionOf(source) !== undefined;
}

export interface ChapterRequest {
  bookCode: string;
  chapter: number;
  editionId: string;
  startVerse?: string;
  startAtBeginning?: boolean;
  autoPlay?: boolean;
}

export class PlaybackStore extends Store<PlaybackState> {
  private requests = new RequestCounter();
  private playbacks = 0;
  private timingsRequests = 0;
  /** Saves the current player's position before another source is read. */
  flushPlayer: () => Promise<void> = async () => {};

  constructor() {
    super({ nowPlaying: null, opening: false, error: "", reading: null, timings: noTimingsRequest });
  }

  async playChapter(request: ChapterRequest): Promise<void> {
    const known = audioEditions().some((edition) => edition.id === request.editionId);
    const editionId = known ? request.editionId : (audioEditions()[0]?.id ?? request.editionId);
    await this.open(editionId, () => getAudioChapter(request.bookCode, request.chapter, editionId, false), request);
  }

  async playItem(id: string): Promise<void> {
    await this.open(null, () => getMediaSource(id), {});
  }

  close(): void {
    this.requests.next();
    this.timingsRequests += 1;
    this.set({ nowPlaying: null, opening: false, reading: null, timings: noTimingsRequest });
  }

  /** Asks for the publisher's verse timings of the source playing, when it has none: one request
   * at a time, applied only while the same source still plays. `again` asks even after a failure. */
  async getTimings(again = false): Promise<void> {
    const source = this.state.nowPlaying;
    if (!source || source.verseTimings.length > 0 || this.state.timings.loading) return;
    if (!again && this.state.timings.error) return;
    const request = ++this.timingsRequests;
    this.set({ timings: { loading: true, error: "" } });
    // Every change of the source playing starts a new request count, so a reply for an older
    // source is dropped here.
    const current = () => request === this.timingsRequests;
    try {
      const timings = await verseTimingsOf(source);
      if (current()) this.set({ nowPlaying: { ...this.state.nowPlaying!, verseTimings: timings }, timings: noTimingsRequest });
    } catch (error) {
      if (current()) this.set({ timings: { loading: false, error: errorText(error) } });
    }
  }

  setReading(reading: AudioReading | null): void {
    const old = this.state.reading;
    if (old === reading || (old && reading && old.sourceId === reading.sourceId && old.verse === reading.verse)) return;
    this.set({ reading });
  }

  /** The same chapter from the file it was saved as ("save for offline"), at the time reached. */
  replaceSource(source: MediaSource, position: number, autoPlay: boolean): void {
    const current = this.state.nowPlaying;
    if (!current || current.id !== source.id) return;
    this.timingsRequests += 1;
    this.set({ nowPlaying: { ...current, ...source, position, autoPlay, playbackId: ++this.playbacks }, timings: noTimingsRequest });
  }

  clearError(): void {
    this.set({ error: "" });
  }

  private async open(editionId: string | null, read: () => Promise<MediaSource>, options: { startVerse?: string; startAtBeginning?: boolean; autoPlay?: boolean }): Promise<void> {
    const request = this.requests.next();
    this.set({ opening: true, error: "" });
    try {
      await this.flushPlayer();
      const source = await read();
      if (!this.requests.isCurrent(request)) return;
      const position = startPosition(source.position, source.verseTimings, options);
      this.timingsRequests += 1;
      this.set({
        nowPlaying: { ...source, position, editionId, playbackId: ++this.playbacks, autoPlay: options.autoPlay ?? true },
        opening: false,
        reading: null,
        timings: noTimingsRequest,
      });
    } catch (error) {
      if (this.requests.isCurrent(request)) this.set({ opening: false, error: errorText(error) });
    }
  }
}
