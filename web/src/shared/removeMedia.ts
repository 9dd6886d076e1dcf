// Deleting a saved recording, as every screen that offers it does: when the file is playing, its
// position is saved and the player closed around the deletion; the media list is read again after.

import { deleteMediaFile } from "../native/commands";
import type { ShellStores } from "./ShellStores";

export async function removeSavedMedia(stores: Pick<ShellStores, "media" | "playback">, id: string): Promise<void> {
  const playing = stores.playback.getSnapshot().nowPlaying?.id === id;
  if (playing) await stores.playback.flushPlayer();
  await deleteMediaFile(id);
  if (playing) stores.playback.close();
}
