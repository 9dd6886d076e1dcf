// The docked player on a stubbed bridge, with a stand-in media element whose starts the test
// allows or refuses, as the web view does for starts that come without a person's press.
import type { Chapter } from "../reader/content";
import { act } from "react";
import { lastActivity } from "../preferences/lastActivity";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { installFakeHost, tick, type FakeHost } from "../test/fakeHost";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { DownloadsContext } from "../downloads/DownloadsContext";
import type { DownloadController } from "../downloads/downloadController";
import type { MediaSource } from "../native/types";
import { MediaLibraryStore } from "../stores/mediaLibraryStore";
import { lyricLines } from "./Lyrics";
import { MediaPlayer } from "./MediaPlayer";
import { PlaybackStore } from "../stores/playbackStore";
import { ShellContext, type ShellContextValue } from "../shared/ShellContext";
import type { ReadingPosition } from "../native/types";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// The media element as far as the player uses it: paused until a start is allowed, a finite
// length once metadata is "loaded", and the events a real element fires.
let startsAllowed = true;
// The length the element reports; the web view can report 0 for a while, or for good.
let reportedLength = 120;
const ended = new WeakSet<HTMLMediaElement>();
const paused = new WeakMap<HTMLMediaElement, boolean>();
const times = new WeakMap<HTMLMediaElement, number>();
const originals = new Map<string, PropertyDescriptor | undefined>();
const fakeMedia: Record<string, PropertyDescriptor> = {
  paused: { configurable: true, get(this: HTMLMediaElement) { return paused.get(this) ?? true; } },
  ended: { configurable: true, get(this: HTMLMediaElement) { return ended.has(this); } },
  duration: { configurable: true, get: () => reportedLength },
  currentTime: {
    configurable: true,
    get(this: HTMLMediaElement) { return times.get(this) ?? 0; },
    set(this: HTMLMediaElement, value: number) { times.set(this, value); },
  },
  play: {
    configurable: true,
    value(this: HTMLMediaElement) {
      if (!startsAllowed) return Promise.reject(new DOMException("The request is not allowed.", "NotAllowedError"));
      paused.set(this, false);
      ended.delete(this);
      this.dispatchEvent(new Event("play"));
      this.dispatchEvent(new Event("playing"));
      return Promise.resolve();
    },
  },
  pause: {
    configurable: true,
    value(this: HTMLMediaElement) {
      if (paused.get(this) === false) {
        paused.set(this, true);
        this.dispatchEvent(new Event("pause"));
      }
    },
  },
};

const timings = [
  { verse: "1", start: 0, end: 4 },
  { verse: "2", start: 4, end: 9 },
  { verse: "3", start: 9, end: 15 },
];
const stream = (url: string, verseTimings: MediaSource["verseTimings"] = []): MediaSource => ({
  id: "kjv-elwyth-JHN-3",
  kind: "audio",
  name: "John 3 · KJV · Elwyth",
  url,
  localPath: null,
  attribution: "",
  position: 0,
  passage: { abbreviation: "KJV", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: [] },
  verseTimings,
});
const kjvBible = { id: 7, name: "King James Version", abbreviation: "kjv", language: "en", attribution: "", direction: "ltr", books: [{ code: "JHN", name: "John", chapters: [3] }] };
const verse = (number: string, text: string) => [
  { type: "element" as const, tag: "verse", attributes: { number }, children: [] },
  { type: "text" as const, text },
];
const john3: Chapter = {
  number: 3,
  content: [{ type: "element", tag: "para", attributes: { style: "p" }, children: [...verse("1", "There was a man. "), ...verse("2", "The same came to Jesus "), ...verse("3", "Jesus answered.")] }],
};
let chapterTimings: MediaSource["verseTimings"] = [];
// What a request for the publisher's verse timings answers.
let refreshReply = () => stream("https://files.example/audio/kjv/John_3.mp3", chapterTimings);
// Only the lyrics cases play a recording with timings.
const timingsFor = (name: string) => (name.includes("lyrics") ? timings : []);

// A recording a person imported for John 3, with the credit they entered: no publisher timings.
const imported: MediaSource = {
  ...stream("https://files.example/media/john-3-choir.mp3"),
  id: "5f0c2d1e-7a43-4b8e-9d61-0c2a9e4b7f15",
  name: "john-3-choir.mp3",
  attribution: "Read by the parish choir, recorded at the Easter vigil.",
};

let host: FakeHost;
let root: Root;
let container: HTMLDivElement;
let playback: PlaybackStore;

const settle = async () => {
  for (let round = 0; round < 6; round += 1) await act(async () => await tick());
};
// The player's audio element is kept outside the document: the newest one made is the player's.
let audioElements: HTMLAudioElement[] = [];
const createElement = document.createElement.bind(document);
const element = () => audioElements[audioElements.length - 1];
const mainButton = () => container.querySelector<HTMLButtonElement>("button[aria-label='Play'], button[aria-label='Pause']")!.getAttribute("aria-label");
async function loadMetadata() {
  await act(async () => void element().dispatchEvent(new Event("loadedmetadata")));
  await settle();
}

beforeEach(async () => {
  for (const [name, descriptor] of Object.entries(fakeMedia)) {
    originals.set(name, Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, name));
    Object.defineProperty(HTMLMediaElement.prototype, name, descriptor);
  }
  startsAllowed = true;
  reportedLength = 120;
  audioElements = [];
  vi.spyOn(document, "createElement").mockImplementation((tag: string, options?: ElementCreationOptions) => {
    const made = createElement(tag, options);
    if (made instanceof HTMLAudioElement) audioElements.push(made);
    return made;
  });
  localStorage.clear();
  // The layout cases name the layout the preferences hold.
  if ((expect.getState().currentTestName ?? "").includes("the expanded layout")) localStorage.setItem("eluvora-app-preferences", JSON.stringify({ audioPlayerLayout: "expanded" }));
  chapterTimings = timingsFor(expect.getState().currentTestName ?? "");
  refreshReply = () => stream("https://files.example/audio/kjv/John_3.mp3", chapterTimings);
  host = installFakeHost({
    get_audio_chapter: (args) => (args.refreshTimings ? refreshReply() : stream("https://files.example/audio/kjv/John_3.mp3", chapterTimings)),
    get_chapter: () => john3,
    "window.set_fullscreen": () => null,
    save_media_position: () => null,
    get_media_library: () => [],
    get_media_source: () => imported,
  });
  playback = new PlaybackStore();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () =>
    root.render(
      <AppPreferencesProvider>
        <DownloadsContext.Provider value={{} as DownloadController}>
          <MediaPlayer playback={playback} media={new MediaLibraryStore()} onMessage={() => {}} translations={[kjvBible]} />
        </DownloadsContext.Provider>
      </AppPreferencesProvider>,
    ),
  );
  await act(async () => playback.playChapter({ bookCode: "JHN", chapter: 3, editionId: "kjv-elwyth" }));
  await settle();
});

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  host.remove();
  vi.restoreAllMocks();
  for (const [name, descriptor] of originals) {
    if (descriptor) Object.defineProperty(HTMLMediaElement.prototype, name, descriptor);
    else delete (HTMLMediaElement.prototype as unknown as Record<string, unknown>)[name];
  }
});

describe("the play button follows the media element", () => {
  test("a start of its own that the web view refuses leaves Play offered, and pressing it starts", async () => {
    startsAllowed = false;
    await loadMetadata();
    expect(element().paused).toBe(true);
    expect(mainButton()).toBe("Play");

    startsAllowed = true;
    await act(async () => container.querySelector<HTMLButtonElement>("button[aria-label='Play']")!.click());
    await settle();
    expect(element().paused).toBe(false);
    expect(mainButton()).toBe("Pause");
  });

  test("a playing chapter replaced by its saved copy whose start is refused offers Play", async () => {
    await loadMetadata();
    expect(mainButton()).toBe("Pause");

    // The old element leaves with its URL and fires nothing the player still hears.
    startsAllowed = false;
    await act(async () => playback.replaceSource(stream("https://files.example/audio/kjv/John_3.ogg"), 30, true));
    await settle();
    expect(element().getAttribute("src")).toBe("https://files.example/audio/kjv/John_3.ogg");
    await loadMetadata();
    expect(element().currentTime).toBe(30);
    expect(element().paused).toBe(true);
    expect(mainButton()).toBe("Play");
  });

  test("Play after the recording has played to its end starts it again from the beginning", async () => {
    await loadMetadata();
    // The element at its end, as a real one stands after "ended": paused, its time the length
    // (the end event itself would move on to the next chapter).
    await act(async () => {
      element().currentTime = 120;
      ended.add(element());
      element().pause();
    });
    await settle();
    expect(mainButton()).toBe("Play");
    await act(async () => container.querySelector<HTMLButtonElement>("button[aria-label='Play']")!.click());
    await settle();
    expect([element().currentTime, element().paused]).toEqual([0, false]);
  });
});

describe("playback options", () => {
  test("the animated background is a kept choice that moves the full-screen view's bars only while on", async () => {
    await loadMetadata();
    await act(async () => container.querySelector<HTMLButtonElement>("button[aria-label='Open full-screen player']")!.click());
    await settle();
    const bars = () => container.querySelector("[data-audio-background]")!;
    expect(bars().hasAttribute("data-animated")).toBe(true);
    await act(async () => container.querySelector<HTMLButtonElement>("button[aria-label='Playback options']")!.click());
    await settle();
    const option = [...document.querySelectorAll("[data-playback-options] label")].find((label) => label.textContent === "Animated background")!.querySelector("input")!;
    expect(option.checked).toBe(true);
    await act(async () => option.click());
    await settle();
    expect([option.checked, bars().hasAttribute("data-animated")]).toEqual([false, false]);
    expect(JSON.parse(localStorage.getItem("eluvora-app-preferences") ?? "{}").animateAudioGradient).toBe(false);
  });
});

describe("the player layout", () => {
  test.each([
    ["the minimal layout keeps the bar compact, the speed among the options", false],
    ["the expanded layout shows the skips and the speed in the bar", true],
  ])("%s", async (_name, full) => {
    await loadMetadata();
    const inBar = (css: string) => container.querySelector(`[data-media-player] ${css}`) !== null;
    expect(container.querySelector("[data-media-player]")?.getAttribute("data-player-layout")).toBe(full ? "expanded" : "minimal");
    expect([inBar("button[aria-label='Back 15 seconds']"), inBar("button[aria-label='Forward 15 seconds']"), inBar("select[aria-label='Playback speed']")]).toEqual([full, full, full]);
    await act(async () => container.querySelector<HTMLButtonElement>("button[aria-label='Playback options']")!.click());
    await settle();
    expect(document.querySelector("[data-playback-options] select[aria-label='Playback speed']") !== null).toBe(!full);
  });

  test("the full-screen player shows every control whatever the layout", async () => {
    await loadMetadata();
    await act(async () => container.querySelector<HTMLButtonElement>("button[aria-label='Open full-screen player']")!.click());
    await settle();
    expect(container.querySelector("[data-media-player] button[aria-label='Back 15 seconds']")).not.toBeNull();
  });
});

describe("repeat, mute and volume", () => {
  const press = async (target: Element | null) => {
    await act(async () => (target as HTMLElement).click());
    await settle();
  };
  const chooseSleep = async (value: string) => {
    const select = container.querySelector<HTMLSelectElement>("select[aria-label='Sleep timer']")!;
    await act(async () => {
      select.value = value;
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await settle();
  };

  test("repeat loops the chapter and is switched off by the end-of-chapter sleep timer", async () => {
    await loadMetadata();
    const repeat = container.querySelector<HTMLButtonElement>("button[aria-label='Repeat chapter']")!;
    await press(repeat);
    expect([repeat.getAttribute("aria-pressed"), element().loop]).toEqual(["true", true]);
    await chooseSleep("chapter");
    expect([repeat.getAttribute("aria-pressed"), element().loop, repeat.disabled]).toEqual(["false", false, true]);
    await chooseSleep("off");
    expect(repeat.disabled).toBe(false);
  });

  test("mute silences the element, and moving the volume unmutes and keeps the volume", async () => {
    await loadMetadata();
    await press(container.querySelector("button[aria-label='Playback options']"));
    await press(document.querySelector("[data-playback-options] button[aria-label='Mute']"));
    expect(element().muted).toBe(true);
    expect(document.querySelector("[data-playback-options] button[aria-label='Unmute']")).not.toBeNull();

    const slider = document.querySelector<HTMLInputElement>("[data-playback-options] input[aria-label='Volume']")!;
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    await act(async () => {
      setter.call(slider, "0.35");
      slider.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await settle();
    expect([element().muted, element().volume]).toEqual([false, 0.35]);
    expect(JSON.parse(localStorage.getItem("eluvora-app-preferences") ?? "{}").volume).toBe(0.35);
  });
});

describe("lyrics", () => {
  test.each([
    ["each timing to its verse", ["1", "2", "3"], [["1", 0], ["2", 4], ["3", 9]]],
    ["a range label takes the first timing it holds", ["1", "2-3"], [["1", 0], ["2-3", 4]]],
    ["timings without a verse of the text are left out", ["1"], [["1", 0]]],
  ])("%s", (_, labels, lines) => {
    const texts = new Map(labels.map((label) => [label, `text ${label}`]));
    expect(lyricLines([...timings].reverse(), labels, texts).map((line) => [line.label, line.start])).toEqual(lines);
  });

  test("the lyrics list the verses, mark the one being read and seek to a verse when chosen", async () => {
    await loadMetadata();
    await act(async () => container.querySelector<HTMLButtonElement>("button[aria-label='Lyrics']")!.click());
    await settle();
    const lines = () => [...container.querySelectorAll("[data-lyric]")].map((line) => [line.textContent, line.getAttribute("aria-current")]);
    expect(lines()).toEqual([
      ["Verse 1: There was a man.", "true"],
      ["Verse 2: The same came to Jesus", null],
      ["Verse 3: Jesus answered.", null],
    ]);
    await act(async () => container.querySelector<HTMLButtonElement>("[data-lyric='3']")!.click());
    await settle();
    expect(element().currentTime).toBe(9);
    expect(lines().map((line) => line[1])).toEqual([null, null, "true"]);
  });
});

test("a recording without verse timings asks for the publisher's once it plays; a reply for another recording is refused", async () => {
  refreshReply = () => stream("https://files.example/audio/kjv/other.mp3", timings);
  await loadMetadata();
  const asked = () => host.calls.filter((call) => call.command === "get_audio_chapter" && call.args.refreshTimings === true).length;
  expect(asked()).toBe(1);
  await act(async () => container.querySelector<HTMLButtonElement>("button[aria-label='Lyrics']")!.click());
  await settle();
  const shown = () => container.querySelector("[data-lyrics]")?.textContent;
  expect(shown()).toBe("These verse timings belong to a different recording.Get verse timings");
  // A failure is not asked again by itself; the person asks.
  await settle();
  expect(asked()).toBe(1);
  refreshReply = () => stream("https://files.example/audio/kjv/John_3.mp3", timings);
  await act(async () => [...container.querySelectorAll<HTMLButtonElement>("[data-lyrics] button")].find((button) => button.textContent === "Get verse timings")!.click());
  await settle();
  expect(asked()).toBe(2);
  expect([...container.querySelectorAll("[data-lyric]")].map((line) => line.textContent)).toEqual(["Verse 1: There was a man.", "Verse 2: The same came to Jesus", "Verse 3: Jesus answered."]);
});

test("the full-screen view shows the lyrics, enters the display full screen, and Escape leaves both", async () => {
  await loadMetadata();
  const press = async (target: Element | null | undefined) => {
    await act(async () => (target as HTMLElement).click());
    await settle();
  };
  await press(container.querySelector("button[aria-label='Open full-screen player']"));
  const player = container.querySelector<HTMLElement>("[data-media-player]")!;
  expect(player.hasAttribute("data-expanded")).toBe(true);
  expect(player.querySelector("h2")?.textContent).toBe("Now playing");
  expect(player.querySelectorAll("[data-lyric]").length).toBe(3);

  await press([...player.querySelectorAll("button")].find((button) => button.textContent === "Enter display full screen"));
  expect([...player.querySelectorAll("button")].some((button) => button.textContent === "Exit display full screen")).toBe(true);
  await act(async () => void player.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
  await settle();
  expect(player.hasAttribute("data-expanded")).toBe(false);
  expect(host.calls.filter((call) => call.command === "window.set_fullscreen").map((call) => call.args)).toEqual([{ fullscreen: true }, { fullscreen: false }]);
  // Docked again, the lyrics follow their own preference, which is off.
  expect(player.querySelectorAll("[data-lyric]").length).toBe(0);
});

describe("the kept position of a recording whose length comes late", () => {
  const savedPositions = () => host.calls.filter((call) => call.command === "save_media_position").map((call) => call.args.position);
  beforeEach(async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    host.calls.length = 0;
    reportedLength = 0;
    await act(async () => playback.replaceSource(stream("https://files.example/audio/kjv/John_3.ogg"), 6.6, true));
    await settle();
    await loadMetadata();
  });
  afterEach(() => vi.useRealTimers());
  const wait = async (ms: number) => {
    await act(async () => void vi.advanceTimersByTime(ms));
    await settle();
  };

  test("a saved listening position is remembered as the last activity", async () => {
    reportedLength = 19.5;
    await wait(500);
    await act(async () => void element().dispatchEvent(new Event("pause")));
    await settle();
    expect(savedPositions()).toContain(6.6);
    expect(lastActivity()).toMatchObject({ kind: "audio", sourceId: "kjv-elwyth-JHN-3", seconds: 6.6, completed: false });
  });

  test("a length learned without an event still brings the element to the kept position, and nothing is saved before", async () => {
    expect([element().currentTime, element().paused, mainButton()]).toEqual([0, true, "Play"]);
    // An element in the page would never learn the length of a blob in the web view.
    expect(element().isConnected).toBe(false);
    // Play pressed, and a pause on the way, while the length is unknown keep the kept position.
    await act(async () => container.querySelector<HTMLButtonElement>("button[aria-label='Play']")!.click());
    await act(async () => void element().dispatchEvent(new Event("pause")));
    await settle();
    expect([element().paused, savedPositions()]).toEqual([true, []]);

    reportedLength = 19.5;
    await wait(500);
    expect([element().currentTime, element().paused, mainButton()]).toEqual([6.6, false, "Pause"]);
    await act(async () => void element().dispatchEvent(new Event("seeked")));
    await settle();
    expect(savedPositions()).toEqual([6.6, 6.6]);
  });

  test.each([
    ["a fresh element that learns the length reaches the kept position", 1, 19.5, 6.6],
    ["after the last fresh element the recording starts from the beginning", 2, 0, 0],
  ])("%s", async (_, replacedBefore, length, reached) => {
    const first = element();
    for (let round = 0; round < replacedBefore; round += 1) {
      const previous = element();
      await wait(3000);
      expect(element()).not.toBe(previous);
      await loadMetadata();
    }
    expect(element()).not.toBe(first);
    reportedLength = length;
    await wait(3000);
    expect([element().currentTime, element().paused]).toEqual([reached, false]);
  });
});

describe("an imported recording of a passage, without verse timings", () => {
  const opened: ReadingPosition[] = [];
  const press = async (target: Element | null | undefined) => {
    await act(async () => (target as HTMLElement).click());
    await settle();
  };
  const button = (text: string) => [...container.querySelectorAll<HTMLButtonElement>("[data-media-player] button")].find((candidate) => candidate.textContent === text);
  beforeEach(async () => {
    opened.length = 0;
    const shell = { page: "Bible", openPassage: (position: ReadingPosition) => opened.push(position), navigate: () => {} } as unknown as ShellContextValue;
    await act(async () =>
      root.render(
        <ShellContext.Provider value={shell}>
          <AppPreferencesProvider>
            <DownloadsContext.Provider value={{} as DownloadController}>
              <MediaPlayer playback={playback} media={new MediaLibraryStore()} onMessage={() => {}} translations={[kjvBible]} />
            </DownloadsContext.Provider>
          </AppPreferencesProvider>
        </ShellContext.Provider>,
      ),
    );
    await act(async () => playback.playItem(imported.id));
    await settle();
    await loadMetadata();
  });

  test("the bar opens its passage in the reader and the options show the attribution entered at import", async () => {
    await press(button("Read passage"));
    expect(opened).toEqual([{ translationId: 7, bookCode: "JHN", chapter: 3 }]);
    await press(container.querySelector("button[aria-label='Playback options']"));
    expect(document.querySelector("[data-playback-options] [data-recording-attribution]")?.textContent).toBe("Recording attributionRead by the parish choir, recorded at the Easter vigil.");
  });

  test("Follow verses says the timings are not supplied, asks no publisher, and the full-screen view says what lyrics need", async () => {
    const notice = () => container.querySelector("[data-follow-notice]")?.textContent ?? null;
    // Follow verses is on by default; pressed off and on again it still explains itself.
    expect(notice()).toBe("Verse timings are not supplied for this recording.");
    await press(button("Follow verses"));
    expect(notice()).toBeNull();
    await press(button("Follow verses"));
    expect(notice()).toBe("Verse timings are not supplied for this recording.");
    expect(host.calls.some((call) => call.command === "get_audio_chapter" && call.args.refreshTimings === true)).toBe(false);

    await press(container.querySelector("button[aria-label='Open full-screen player']"));
    const lyrics = container.querySelector("[data-media-player][data-expanded] [data-lyrics]");
    expect(lyrics?.textContent).toBe("Verse timings are needed to show lyrics.");
  });
});
