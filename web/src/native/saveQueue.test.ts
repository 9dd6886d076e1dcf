import { afterEach, describe, expect, it } from "vitest";
import { clearReadingHistory, getMediaSource, getReadingHistory, saveMediaPosition, saveReadingPosition } from "./commands";
import { deferred, installFakeHost, tick, type FakeHost } from "../test/fakeHost";

let host: FakeHost | undefined;
afterEach(() => host?.remove());

const position = (chapter: number) => ({ translationId: 1, bookCode: "JHN", chapter });

describe("reading-position save queue", () => {
  it("keeps saves in call order when the first fails, and a history read sees all of them", async () => {
    const first = deferred<null>();
    const order: string[] = [];
    host = installFakeHost({
      save_reading_position: (args) => {
        const chapter = (args.position as { chapter: number }).chapter;
        order.push(`save ${chapter}`);
        return chapter === 1 ? first.promise : null;
      },
      get_reading_history: () => {
        order.push("history");
        return [];
      },
    });
    const saves = [saveReadingPosition(position(1)), saveReadingPosition(position(2)), saveReadingPosition(position(3), false)];
    const history = getReadingHistory();
    await tick();
    expect(order).toEqual(["save 1"]);
    first.reject(new Error("database is locked"));
    await expect(saves[0]).rejects.toThrow("database is locked");
    await Promise.all([saves[1], saves[2], history]);
    expect(order).toEqual(["save 1", "save 2", "save 3", "history"]);
    expect(host.calls[2].args).toEqual({ position: position(3), recordHistory: false });
    expect(host.calls[0].args.recordHistory).toBe(true);
  });

  it("runs a history clear after a pending position save", async () => {
    const save = deferred<null>();
    host = installFakeHost({ save_reading_position: () => save.promise, clear_reading_history: () => null });
    const saving = saveReadingPosition(position(4));
    const clearing = clearReadingHistory();
    await tick();
    expect(host.calls.map((call) => call.command)).toEqual(["save_reading_position"]);
    save.resolve(null);
    await Promise.all([saving, clearing]);
    expect(host.calls.map((call) => call.command)).toEqual(["save_reading_position", "clear_reading_history"]);
  });
});

describe("media-position save queue", () => {
  it("makes a media source read wait for the position saves before it", async () => {
    const save = deferred<null>();
    host = installFakeHost({ save_media_position: () => save.promise, get_media_source: () => ({ id: "a", kind: "audio", name: "a", url: "", localPath: "/media/a.mp3", attribution: "", position: 0, passage: null, verseTimings: [] }) });
    const saving = saveMediaPosition("a", 12.5);
    const reading = getMediaSource("a");
    await tick();
    expect(host.calls.map((call) => call.command)).toEqual(["save_media_position"]);
    save.reject(new Error("Invalid playback position."));
    await expect(saving).rejects.toThrow("Invalid playback position.");
    await reading;
    expect(host.calls.map((call) => call.command)).toEqual(["save_media_position", "get_media_source"]);
  });
});
