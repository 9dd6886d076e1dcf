// The Corvane page over a library stored in an in-memory IndexedDB: the empty state, the topic
// list with its search and theme filter, a topic's tabs in both reading languages, the article
// body with nothing hostile of its Markdown reaching the page, and a library that cannot be read.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter, useLocation } from "react-router";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../test/fakeHost";
import { notify } from "../shared/notifications";
import { imageFileName, swipeStep } from "./ImageViewer";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { CorvanePage } from "./CorvanePage";
import { CorvaneStore } from "./corvaneStore";
import { openCorvaneDatabase, saveLibrary, type StoredTheme } from "./database";
import type { Article } from "./validation";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const hostile = [
  "Grace upon grace.",
  '<script>window.hacked = 1</script><img src="x" onerror="window.hacked = 2">',
  "[run](javascript:alert(1)) [home](https://example.org/grace) [secret](https://user:pw@example.org/) [plain](http://example.org/)",
  "![picture](https://example.org/picture.png)",
  "References:",
  "- John 1:16",
].join("\n\n");

const article = (kind: Article["kind"], language: Article["language"], title: string, markdown = "Text."): Article => ({
  kind, language, title, header: null, date: "5 January 2026", markdown, authors: ["Ruth Bekele"], video: null, short: null, narration: null,
});

const themes: StoredTheme[] = [
  {
    id: "faith",
    title: { am: "እምነት", en: "Faith" },
    topics: [
      {
        id: "faith/grace",
        title: { am: "ጸጋ", en: "Grace" },
        description: { am: "", en: "On the grace of God" },
        graphics: { cover: { am: null, en: null }, square: { am: [], en: [] }, story: { am: [], en: [] } },
        articles: [article("devotional", "am", "የጸጋ ንባብ"), article("devotional", "en", "Grace upon grace", hostile), article("study_material", "en", "Mercy in John")],
        artists: { am: [], en: [] },
      },
    ],
  },
  {
    id: "hope",
    title: { am: "ተስፋ", en: "Hope" },
    topics: [{ id: "hope/waiting", title: { am: "መጠበቅ", en: "Waiting" }, description: { am: "", en: "" }, graphics: { cover: { am: null, en: null }, square: { am: [], en: [] }, story: { am: [], en: [] } }, articles: [article("study_material", "en", "Waiting well")], artists: { am: [], en: [] } }],
  },
];

let root: Root;
let container: HTMLDivElement;
let factory: IDBFactory;

const settle = async () => {
  for (let k = 0; k < 10; k++) await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
};

function Address() {
  return <output data-address={useLocation().search} />;
}

async function mount(store: CorvaneStore, entry = "/corvane") {
  await act(async () =>
    root.render(
      <AppPreferencesProvider>
        <MemoryRouter initialEntries={[entry]}>
          <CorvanePage store={store} resourcesUrl="" />
          <Address />
        </MemoryRouter>
      </AppPreferencesProvider>,
    ),
  );
  await settle();
}

async function storedLibrary(): Promise<CorvaneStore> {
  const database = await openCorvaneDatabase(factory);
  await saveLibrary(database, null, { themes, missingGraphics: 2 }, new Set(), new Map());
  database.close();
  return new CorvaneStore({ origin: "https://api.example.test", imagePrefix: "https://images.example.test/" }, () => factory);
}

const text = () => container.textContent ?? "";
const topicButtons = () => [...container.querySelectorAll("[data-corvane-topic]")].map((node) => node.getAttribute("data-corvane-topic"));
const button = (label: string) => [...container.querySelectorAll("button")].find((node) => node.textContent === label)!;

async function type(input: HTMLInputElement | HTMLSelectElement, value: string) {
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(input), "value")!.set!;
    setter.call(input, value);
    input.dispatchEvent(new Event(input instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
  });
}

beforeEach(() => {
  localStorage.clear();
  factory = new IDBFactory();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});
afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
});

describe("the Corvane page", () => {
  it("offers the first download when nothing is stored", async () => {
    await mount(new CorvaneStore({ origin: "https://api.example.test", imagePrefix: "https://images.example.test/" }, () => factory));
    expect(text()).toContain("Download Corvane’s devotionals, Bible studies, and graphics in Amharic and English to read on this device.");
    expect(button("Download for offline reading")).toBeDefined();
  });

  it("offers no download while the build's article API is a placeholder host", async () => {
    await mount(new CorvaneStore({ origin: "https://api.corvane.invalid", imagePrefix: "https://images.corvane.invalid/" }, () => factory));
    expect(button("Download for offline reading")).toBeUndefined();
    expect(text()).not.toContain("Download Corvane’s devotionals");
  });

  it("lists topics by theme, searched over titles and article titles and filtered by theme", async () => {
    await mount(await storedLibrary());
    expect(text()).toContain("Available offline · Last updated");
    expect(text()).toContain("Some graphics are unavailable from Corvane. (2)");
    expect(button("Update contents")).toBeDefined();
    expect(topicButtons()).toEqual(["faith/grace", "hope/waiting"]);
    const search = container.querySelector<HTMLInputElement>('input[type="search"]')!;
    for (const [query, shown] of [["MERCY", ["faith/grace"]], ["hope", ["hope/waiting"]], ["god", ["faith/grace"]], ["nothing here", []]] as const) {
      await type(search, query);
      expect(topicButtons()).toEqual(shown);
    }
    expect(text()).toContain("No matching Corvane topics.");
    await type(search, "");
    await type(container.querySelector<HTMLSelectElement>('select[aria-label="Filter by theme"]')!, "hope");
    expect(topicButtons()).toEqual(["hope/waiting"]);
  });

  it("opens a topic at its address and reads its article tabs in the reading language", async () => {
    await mount(await storedLibrary());
    await act(async () => container.querySelector<HTMLButtonElement>('[data-corvane-topic="faith/grace"]')!.click());
    expect(container.querySelector("[data-address]")?.getAttribute("data-address")).toBe("?topic=faith%2Fgrace");
    expect([...container.querySelectorAll('[role="tab"]')].map((tab) => tab.textContent)).toEqual(["Devotional", "Bible study", "Graphics"]);
    expect(text()).toContain("Ruth Bekele · Corvane · 5 January 2026");

    await act(async () => button("Bible study").click());
    expect(text()).toContain("Mercy in John");
    await type(container.querySelector<HTMLSelectElement>("header select")!, "am");
    expect(text()).toContain("This article is unavailable in this language.");
    await act(async () => button("Devotional").click());
    expect(text()).toContain("የጸጋ ንባብ");
    await act(async () => button("Graphics").click());
    expect(text()).toContain("No graphics are available in this language.");

    await act(async () => button("All topics").click());
    expect(container.querySelector("[data-address]")?.getAttribute("data-address")).toBe("");
  });

  it("renders an article's Markdown without raw HTML, images or unsafe links", async () => {
    await mount(await storedLibrary(), "/corvane?topic=faith%2Fgrace");
    const body = container.querySelector('[data-corvane-article="devotional_en"]')!;
    expect(body.textContent).toContain("Grace upon grace.");
    expect(body.querySelectorAll("script, img, iframe, [onerror]")).toHaveLength(0);
    expect((window as { hacked?: number }).hacked).toBeUndefined();
    expect([...body.querySelectorAll("a")].map((link) => link.getAttribute("href"))).toEqual(["https://example.org/grace"]);
    expect(body.textContent).toContain("run");
    expect(body.textContent).toContain("secret");
    expect([...body.querySelectorAll("h3")].map((heading) => heading.textContent)).toEqual(["References:"]);
    // A link opens outside the program, never in the window.
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const link = body.querySelector("a")!;
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    act(() => void link.dispatchEvent(click));
    expect(click.defaultPrevented).toBe(true);
    expect(open).toHaveBeenCalledWith("https://example.org/grace", "_blank", "noopener,noreferrer");
    open.mockRestore();
  });

  it("reads in the interface language until another reading language is chosen", async () => {
    localStorage.setItem("eluvora-app-preferences", JSON.stringify({ uiLanguage: "am" }));
    await mount(await storedLibrary());
    expect(container.querySelector('[data-corvane-topic="faith/grace"]')?.textContent).toBe("ጸጋ");
    await type(container.querySelector<HTMLSelectElement>("header select")!, "en");
    expect(container.querySelector('[data-corvane-topic="faith/grace"]')?.textContent).toBe("GraceOn the grace of God");
  });

  it("says when the addressed topic is gone, above the list", async () => {
    await mount(await storedLibrary(), "/corvane?topic=faith%2Fgone");
    expect(text()).toContain("This topic is no longer in the library.");
    expect(topicButtons()).toEqual(["faith/grace", "hope/waiting"]);
  });

  it("offers a retry when the offline library cannot be opened, and no download", async () => {
    let broken = true;
    const failing = { open: () => { if (broken) throw new Error("blocked"); return factory.open("eluvora.corvane", 1); } } as unknown as IDBFactory;
    const store = new CorvaneStore({ origin: "https://api.example.test", imagePrefix: "https://images.example.test/" }, () => (broken ? failing : factory));
    await mount(store);
    expect(text()).toContain("Could not open the offline library.");
    expect(button("Download for offline reading")).toBeUndefined();
    broken = false;
    await act(async () => button("Retry").click());
    await settle();
    expect(text()).not.toContain("Could not open the offline library.");
    expect(button("Download for offline reading")).toBeDefined();
  });
});

describe("the image viewer", () => {
  const prefix = "https://images.example.test/";
  const square = [`${prefix}v1/grace/one.webp`, `${prefix}v1/grace/gone.png`];
  const story = [`${prefix}v1/grace/story.gif`];
  const graphics = new Map<string, Blob>([
    [square[0], new Blob(["webp bytes"], { type: "image/webp" })],
    [story[0], new Blob(["bmp bytes"], { type: "image/bmp" })],
  ]);
  async function galleryLibrary(): Promise<CorvaneStore> {
    const topic = { ...themes[0].topics[0], graphics: { cover: { am: null, en: null }, square: { am: [], en: square }, story: { am: [], en: story } } };
    const database = await openCorvaneDatabase(factory);
    await saveLibrary(database, null, { themes: [{ ...themes[0], topics: [topic] }], missingGraphics: 1 }, new Set(), new Map());
    database.close();
    const store = new CorvaneStore({ origin: "https://api.example.test", imagePrefix: prefix }, () => factory);
    // The in-memory IndexedDB does not give blobs back as blobs; the stored graphics are read
    // from the map here.
    store.graphic = async (url) => graphics.get(url) ?? null;
    return store;
  }
  const viewer = () => document.querySelector("[data-image-viewer]");
  const place = () => viewer()?.querySelector("[data-image-place]")?.textContent;
  const press = async (label: string) => {
    await act(async () => [...viewer()!.querySelectorAll("button")].find((node) => node.textContent === label || node.getAttribute("aria-label") === label)!.click());
    await settle();
  };

  it.each([
    ["faith/grace", "square", 1, "image/webp", "corvane-faith-grace-en-square-1.webp"],
    ["faith/grace", "story", 3, "image/jpeg", "corvane-faith-grace-en-story-3.jpg"],
    ["faith/grace", "square", 2, "IMAGE/PNG", "corvane-faith-grace-en-square-2.png"],
    [`${"a".repeat(100)}/${"b".repeat(100)}`, "story", 1, "image/avif", `corvane-${"a".repeat(100)}-${"b".repeat(19)}-en-story-1.avif`],
    ["faith/grace", "square", 1, "image/bmp", null],
  ] as const)("names %s %s %i of type %s", (topic, format, n, type, name) => {
    expect(imageFileName(topic, "en", { format, n }, type)).toBe(name);
  });

  it.each([
    [-60, 10, 1],
    [60, 10, -1],
    [40, 0, 0],
    [-80, 60, 0],
    [-100, 60, 1],
  ])("reads a swipe of %i by %i as %i", (dx, dy, step) => {
    expect(swipeStep(dx, dy)).toBe(step);
  });

  it("opens a stored graphic, moves through the gallery, says what is missing and saves through the export", async () => {
    const host = installFakeHost({ save_export: () => "/home/reader/Downloads/saved.webp" });
    const objectUrls = vi.spyOn(URL, "createObjectURL").mockImplementation(() => "blob:graphic");
    vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    const errors = vi.spyOn(notify, "error").mockImplementation(() => "");
    const saved = vi.spyOn(notify, "saved").mockImplementation(() => "");
    try {
      await mount(await galleryLibrary(), "/corvane?topic=faith%2Fgrace");
      await act(async () => button("Graphics").click());
      await settle();
      // The graphic that is not stored is a placeholder and cannot be opened.
      expect(container.querySelectorAll("[data-graphic-open]")).toHaveLength(2);
      expect(container.querySelectorAll("[data-graphic-placeholder]")).toHaveLength(1);
      await act(async () => container.querySelector<HTMLButtonElement>("[data-graphic-open]")!.click());
      await settle();
      expect(place()).toBe("1 / 3");
      expect(viewer()!.querySelector("nav")?.getAttribute("aria-label")).toBe("Gallery images");
      expect(viewer()!.querySelectorAll("nav button")).toHaveLength(3);

      await press("Save image");
      const exported = host.calls.filter((call) => call.command === "save_export");
      expect(exported.map((call) => call.args.name)).toEqual(["corvane-faith-grace-en-square-1.webp"]);
      expect(atob(String(exported[0].args.contents))).toBe("webp bytes");
      expect(saved).toHaveBeenCalledWith("/home/reader/Downloads/saved.webp", "Image saved");

      await press("Next image");
      expect(place()).toBe("2 / 3");
      expect(viewer()!.textContent).toContain("Image unavailable");
      expect((viewer()!.querySelector("button[aria-label='Next image']") as HTMLButtonElement).disabled).toBe(false);
      await act(async () => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight" })));
      await settle();
      expect(place()).toBe("3 / 3");
      expect((viewer()!.querySelector("button[aria-label='Next image']") as HTMLButtonElement).disabled).toBe(true);
      // A type the export cannot name is refused before anything is sent.
      await press("Save image");
      expect(errors).toHaveBeenCalledWith("Unsupported image format.");
      expect(host.calls.filter((call) => call.command === "save_export")).toHaveLength(1);

      await act(async () => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowLeft" })));
      await settle();
      expect(place()).toBe("2 / 3");
      await press("Close");
      expect(viewer()).toBeNull();
      expect(objectUrls).toHaveBeenCalled();
    } finally {
      host.remove();
      vi.restoreAllMocks();
    }
  });
});
