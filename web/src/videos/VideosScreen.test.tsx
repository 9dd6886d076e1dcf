// The "Bible videos" page in the real shell on a stubbed bridge: the offline videos, playing one
// in the media player's video element (shown on this page only), and removing one.
import { afterEach, expect, test } from "vitest";
import type { MediaItem, MediaSource } from "../native/types";
import { mountApp, type MountedApp } from "../test/mountApp";

let app: MountedApp | null = null;
afterEach(async () => {
  await app?.unmount();
  app = null;
  localStorage.clear();
});

const video = (id: string, name: string, available = true): MediaItem => ({
  id,
  kind: "video",
  name,
  fileName: `${id}.mp4`,
  mimeType: "video/mp4",
  bytes: 12_300_000,
  source: "",
  attribution: "",
  createdAt: 1,
  passage: null,
  verseTimings: [],
  available,
});

test("offline videos play on the videos page only, and a removal is confirmed first", async () => {
  let items = [video("talk", "Romans overview"), video("gone", "Lost lesson", false), { ...video("song", "A song"), kind: "audio" as const }];
  const source: MediaSource = { id: "talk", kind: "video", name: "Romans overview", url: "https://files.example/talk.mp4", localPath: null, attribution: "", position: 0, passage: null, verseTimings: [] };
  app = await mountApp("#/videos", {
    get_media_library: () => items,
    get_media_source: () => source,
    save_media_position: () => null,
    delete_media_file: ({ id }) => {
      items = items.filter((entry) => entry.id !== id);
      return null;
    },
  });
  const rows = () => [...document.querySelectorAll("[data-offline-video]")].map((row) => row.textContent);
  expect(rows()).toEqual(["Romans overview12.3 MB · Saved on this device", "Lost lessonFile unavailable. Import or download it again."]);

  await app.press(document.querySelector("[data-offline-video='talk'] button"));
  const player = () => document.querySelector<HTMLElement>("[data-video-player]");
  expect(player()?.querySelector("video")?.getAttribute("src")).toBe("https://files.example/talk.mp4");
  expect(player()?.hidden).toBe(false);
  await app.press(document.querySelector("a[href='#/audio']"));
  expect(player()?.hidden).toBe(true);
  await app.press(document.querySelector("a[href='#/videos']"));
  expect(player()?.hidden).toBe(false);

  await app.press(document.querySelector("[data-videos-page] button[aria-label='Remove Romans overview']"));
  await app.press(app.button("Remove"));
  expect(app.host.calls.filter((call) => call.command === "delete_media_file").map((call) => call.args)).toEqual([{ id: "talk" }]);
  expect(player()).toBeNull();
  expect(rows()).toEqual(["Lost lessonFile unavailable. Import or download it again."]);
});
