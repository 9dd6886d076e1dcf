// @vitest-environment node
// The autosave timing: 600 ms after the last change, one save at a time, nothing while paused,
// the id of the saved note carried into the next save, failures kept and passed on.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SaveNoteRequest } from "../native/types";
import { deferred } from "../test/fakeHost";
import { NoteAutosaver } from "./autosaver";

const request = (title: string): SaveNoteRequest => ({ id: null, position: null, verses: [], title, content: { type: "doc", content: [{ type: "paragraph" }] }, notebookId: null, tags: [] });
const reply = (id: number | null, withNote: boolean) => ({
  note: withNote ? ({ id } as never) : null,
  draft: { key: "k", request: { ...request(""), id }, updatedAt: 1 },
});

describe("NoteAutosaver", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("saves 600 ms after the last change, even when nothing was typed, and continuous typing postpones it", async () => {
    const save = vi.fn(async () => reply(7, true));
    const saver = new NoteAutosaver({ key: "k", initialId: null, save });
    saver.change(request(""));
    await vi.advanceTimersByTimeAsync(599);
    expect(save).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(save).toHaveBeenCalledTimes(1);

    for (const title of ["a", "ab", "abc"]) {
      saver.change(request(title));
      await vi.advanceTimersByTimeAsync(400);
    }
    expect(save).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(200);
    expect(save).toHaveBeenCalledTimes(2);
    expect(save.mock.calls[1]).toEqual(["k", { ...request("abc"), id: 7 }]);
    expect(saver.state).toMatchObject({ noteId: 7, draftOnly: false, dirty: false });
  });

  it("runs flushes one after another and skips an unchanged request", async () => {
    const first = deferred<ReturnType<typeof reply>>();
    const save = vi.fn().mockReturnValueOnce(first.promise).mockResolvedValue(reply(3, false));
    const saver = new NoteAutosaver({ key: "k", initialId: null, save });
    saver.change(request("one"));
    const a = saver.flush();
    await vi.advanceTimersByTimeAsync(0);
    saver.change(request("two"));
    const b = saver.flush();
    await vi.advanceTimersByTimeAsync(0);
    expect(save).toHaveBeenCalledTimes(1);
    expect(save.mock.calls[0][1]).toMatchObject({ title: "one" });
    first.resolve(reply(3, true));
    await Promise.all([a, b]);
    expect(save).toHaveBeenCalledTimes(2);
    expect(save.mock.calls[1][1]).toMatchObject({ title: "two", id: 3 });
    await saver.flush();
    expect(save).toHaveBeenCalledTimes(2);
    expect(saver.state.draftOnly).toBe(true);
  });

  it("starts nothing while paused and picks up again on resume", async () => {
    const save = vi.fn(async () => reply(1, true));
    const saver = new NoteAutosaver({ key: "k", initialId: null, save });
    saver.pause();
    saver.change(request("x"));
    await vi.advanceTimersByTimeAsync(1000);
    await saver.flush();
    expect(save).not.toHaveBeenCalled();
    saver.resume();
    await vi.advanceTimersByTimeAsync(600);
    expect(save).toHaveBeenCalledTimes(1);
  });

  it("keeps a failure as the error, passes it on and retries the same request", async () => {
    const save = vi.fn().mockRejectedValueOnce(new Error("This note is open in another window.")).mockResolvedValue(reply(2, true));
    const saver = new NoteAutosaver({ key: "k", initialId: null, save });
    saver.change(request("x"));
    await expect(saver.flush()).rejects.toThrow("This note is open in another window.");
    expect(saver.state).toMatchObject({ error: "This note is open in another window.", dirty: true });
    await saver.flush();
    expect(saver.state).toMatchObject({ error: "", dirty: false, noteId: 2 });
  });

  it("saves a change still waiting for its timer when disposed, and nothing once paused or saved", async () => {
    const save = vi.fn(async () => reply(4, true));
    const cases: Array<[string, (saver: NoteAutosaver) => void, number]> = [
      ["waiting change", () => {}, 1],
      ["paused by a close", (saver) => saver.pause(), 0],
      ["already saved", () => void vi.advanceTimersByTime(600), 1],
    ];
    for (const [name, before, expected] of cases) {
      save.mockClear();
      const saver = new NoteAutosaver({ key: "k", initialId: null, save });
      saver.change(request(name));
      before(saver);
      saver.dispose();
      await vi.advanceTimersByTimeAsync(1000);
      expect([name, save.mock.calls.length]).toEqual([name, expected]);
    }
  });
});
