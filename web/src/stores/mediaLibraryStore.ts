// The media library state: the saved audio and video items, newest first, shared by the audio and
// video pages, the reader and the player. Playback, imports and removals come with those screens.

import { isNative } from "../native/bridge";
import { getMediaLibrary } from "../native/commands";
import { errorText } from "../native/errors";
import type { MediaItem } from "../native/types";
import { RequestCounter, Store } from "./store";

export interface MediaLibraryState {
  items: MediaItem[];
  loading: boolean;
  error: string;
}

export class MediaLibraryStore extends Store<MediaLibraryState> {
  private requests = new RequestCounter();

  constructor(private readonly load: () => Promise<MediaItem[]> = getMediaLibrary) {
    super({ items: [], loading: isNative(), error: "" });
  }

  async reload(): Promise<void> {
    if (!isNative()) return;
    const request = this.requests.next();
    this.set({ loading: true, error: "" });
    try {
      const items = await this.load();
      if (!this.disposed && this.requests.isCurrent(request)) this.set({ items, loading: false });
    } catch (error) {
      if (!this.disposed && this.requests.isCurrent(request)) this.set({ loading: false, error: errorText(error) });
    }
  }
}
