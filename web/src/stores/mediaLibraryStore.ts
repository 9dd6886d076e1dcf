// The media library state: the saved audio and video items, newest first, shared by the audio and
// video pages, the reader and the player. Playback, imports and removals come with those screens.

import { isNative } from "../native/bridge";
import { getMediaLibrary } from "../native/commands";
import type { MediaItem } from "../native/types";
import { LoadingStore, RequestCounter } from "./store";

export interface MediaLibraryState {
  items: MediaItem[];
  loading: boolean;
  error: string;
}

export class MediaLibraryStore extends LoadingStore<MediaLibraryState> {
  private requests = new RequestCounter();

  constructor(private readonly read: () => Promise<MediaItem[]> = getMediaLibrary) {
    super({ items: [], loading: isNative(), error: "" });
  }

  async reload(): Promise<void> {
    if (!isNative()) return;
    await this.load(this.requests, this.read, (items) => ({ items }), { error: "" }).catch(() => {});
  }
}
