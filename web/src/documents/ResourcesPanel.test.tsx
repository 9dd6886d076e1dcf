// The resources panel on a stubbed bridge: the empty library, adding a Markdown file and an EPUB
// in one import, reading them (the Markdown without any of its script), and removing one.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { strToU8, zipSync } from "fflate";
import { installFakeHost, type FakeHost } from "../test/fakeHost";
import { drawnMarks, measureRanges, noRangeMeasures } from "../test/measuredRanges";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { ResourcesPanel, type ResourceLocation, type StudyResourceFull } from "./ResourcesPanel";

let host: FakeHost;
let root: Root;
let container: HTMLDivElement;
let stored: StudyResourceFull[];

const settle = async () => {
  for (let k = 0; k < 10; k++) await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
};

function epubFile(): File {
  const container = `<?xml version="1.0"?><container><rootfiles><rootfile full-path="book.opf"/></rootfiles></container>`;
  const opf = `<?xml version="1.0"?><package><manifest><item id="a" href="a.xhtml" media-type="application/xhtml+xml"/></manifest><spine><itemref idref="a"/></spine></package>`;
  const chapter = `<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml"><body><h1>John 1</h1><p>In the beginning was the Word.</p></body></html>`;
  return new File([zipSync({ "META-INF/container.xml": strToU8(container), "book.opf": strToU8(opf), "a.xhtml": strToU8(chapter) }) as BlobPart], "John.epub");
}

async function choose(files: File[]) {
  const input = container.querySelector<HTMLInputElement>('input[type="file"]')!;
  Object.defineProperty(input, "files", { value: files, configurable: true });
  await act(async () => input.dispatchEvent(new Event("change", { bubbles: true })));
  await settle();
}

function button(text: string): HTMLButtonElement {
  const found = Array.from(container.querySelectorAll("button")).find((candidate) => candidate.textContent === text);
  if (!found) throw new Error(`no button ${text}`);
  return found as HTMLButtonElement;
}

beforeEach(async () => {
  localStorage.clear();
  stored = [];
  const listed = () => stored.map(({ id, name, createdAt, format }) => ({ id, name, createdAt, format })).reverse();
  host = installFakeHost({
    get_study_resources: () => listed(),
    get_study_resource: ({ id }) => {
      const found = stored.find((entry) => entry.id === id);
      if (!found) throw new Error("This resource is no longer in your library.");
      return found;
    },
    import_study_resources: ({ files }) => {
      for (const file of files as { name: string; text: string; document?: StudyResourceFull["document"] }[]) {
        stored.push({ id: stored.length + 1, name: file.name, createdAt: 1, format: file.document?.format ?? "text", text: file.text, document: file.document });
      }
      return listed();
    },
    delete_study_resource: ({ id }) => {
      stored = stored.filter((entry) => entry.id !== id);
      return null;
    },
  });
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root.render(<AppPreferencesProvider><ResourcesPanel /></AppPreferencesProvider>));
  await settle();
});

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  host.remove();
});

describe("resources panel", () => {
  it("adds, reads and removes documents", async () => {
    expect(container.textContent).toContain("Your study resource library");
    const markdown = new File(["# Psalm 23\n\nThe LORD is my shepherd.\n\n<script>window.hacked = true</script>\n\n[x](javascript:alert(1))"], "Psalm 23.md");
    await choose([markdown, epubFile()]);

    const imported = host.calls.find((call) => call.command === "import_study_resources")!.args.files as unknown[];
    expect(imported).toEqual([
      { name: "Psalm 23.md", text: "# Psalm 23\n\nThe LORD is my shepherd.\n\n<script>window.hacked = true</script>\n\n[x](javascript:alert(1))" },
      { name: "John.epub", text: "John 1\n\nIn the beginning was the Word.", document: { format: "epub", data: null, sections: [{ title: "John 1", text: "John 1\n\nIn the beginning was the Word." }] } },
    ]);
    // The first chosen file opens, its Markdown rendered without anything active.
    expect(container.querySelector("article h1")?.textContent).toBe("Psalm 23");
    expect(container.querySelector("article script")).toBeNull();
    expect(container.querySelector('article a[href^="javascript"]')).toBeNull();
    expect(localStorage.getItem("eluvora-reading-resource")).toBe("1");

    const select = container.querySelector<HTMLSelectElement>('select[aria-label="Reading resource"]')!;
    await act(async () => {
      select.value = "2";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await settle();
    expect(container.querySelector("article h2")?.textContent).toBe("John 1");
    expect(container.querySelector("article")?.textContent).toBe("John 1In the beginning was the Word.");

    await act(async () => button("Remove resource").click());
    expect(container.textContent).toContain("Remove John.epub from your library. You can add its original file again later.");
    await act(async () => container.querySelector<HTMLButtonElement>('[role="alertdialog"] button:last-child')!.click());
    await settle();
    expect(host.calls.some((call) => call.command === "delete_study_resource" && call.args.id === 2)).toBe(true);
    expect(select.options.length).toBe(1);
  });

  it("sends nothing when a file cannot be converted", async () => {
    await choose([new File(["x"], "notes.txt"), new File(["x"], "slides.pptx")]);
    expect(container.textContent).toContain("Choose text, Markdown, PDF or EPUB files.");
    expect(host.calls.some((call) => call.command === "import_study_resources")).toBe(false);
  });

  it("shows the reader's refusals in the interface language, with their details filled in", async () => {
    localStorage.setItem("eluvora-app-preferences", JSON.stringify({ uiLanguage: "am" }));
    await act(async () => root.render(<AppPreferencesProvider key="am"><ResourcesPanel /></AppPreferencesProvider>));
    await settle();
    await choose([new File(["x"], "slides.pptx")]);
    expect(container.textContent).toContain("የጽሑፍ፣ Markdown፣ PDF ወይም EPUB ፋይሎችን ይምረጡ።");
    const noPackage = `<?xml version="1.0"?><container><rootfiles><rootfile full-path="book.opf"/></rootfiles></container>`;
    await choose([new File([zipSync({ "META-INF/container.xml": strToU8(noPackage) }) as BlobPart], "Broken.epub")]);
    expect(container.textContent).toContain("ይህ EPUB book.opf የለውም።");
    expect(host.calls.some((call) => call.command === "import_study_resources")).toBe(false);
  });
});

describe("find in a text resource", () => {
  const typeQuery = async (text: string) => {
    const input = container.querySelector<HTMLInputElement>("[data-find-bar] input")!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await settle();
  };
  const status = () => container.querySelector("[data-find-status]")?.textContent;
  const barButton = (label: string) => act(async () => container.querySelector<HTMLButtonElement>(`[data-find-bar] button[aria-label='${label}']`)!.click());
  const article = () => container.querySelector("article")!;

  // Three matches: one in a heading, one split by bold text, one in the last paragraph.
  const markdown = "# Grace\n\nGrace upon **gra**ce, and peace.\n\nGrace.";
  describe.each([
    ["marks in a layer under the text", true],
    ["marks in the text where the web view measures no ranges", false],
  ])("draws the matches as %s", (_name, ranged) => {
    it("counts them, moves between them and takes them out again on close", async () => {
      onTestFinished(ranged ? measureRanges() : noRangeMeasures());
      try {
        await choose([new File([markdown], "Grace.md")]);
        const shownText = article().textContent;
        // Ctrl+F with the focus in the document opens the bar.
        await act(async () => article().focus());
        await act(async () => article().dispatchEvent(new KeyboardEvent("keydown", { key: "f", ctrlKey: true, bubbles: true, cancelable: true })));
        await settle();
        expect(document.activeElement).toBe(container.querySelector("[data-find-bar] input"));
        await typeQuery("grace");
        // What is drawn: each mark in the text, then each mark of the layer, as "number:text" (* active).
        const drawn = () => ({
          marks: [...container.querySelectorAll<HTMLElement>("article mark[data-find-match]")].map((mark) => `${mark.dataset.findMatch}${mark.hasAttribute("data-find-active") ? "*" : ""}:${mark.textContent}`),
          layer: drawnMarks(container),
        });
        const first = ["0*:Grace", "1:Grace", "2:gra", "2:ce", "3:Grace"];
        const last = ["0:Grace", "1:Grace", "2:gra", "2:ce", "3*:Grace"];
        expect(status()).toBe("1 / 4");
        expect(drawn()).toEqual(ranged ? { marks: [], layer: first } : { marks: first, layer: [] });
        await barButton("Next match");
        expect(status()).toBe("2 / 4");
        await barButton("Previous match");
        await barButton("Previous match");
        expect(status()).toBe("4 / 4");
        expect(drawn()).toEqual(ranged ? { marks: [], layer: last } : { marks: last, layer: [] });
        // Escape closes the bar, every mark is gone, the text is whole again and the focus is back on the toggle.
        const input = container.querySelector<HTMLInputElement>("[data-find-bar] input")!;
        await act(async () => input.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true })));
        await settle();
        expect(container.querySelector("[data-find-bar]")).toBeNull();
        expect(drawn()).toEqual({ marks: [], layer: [] });
        expect(article().textContent).toBe(shownText);
        expect(article().querySelector("strong")?.textContent).toBe("gra");
        expect(document.activeElement).toBe(button("Find in resource"));
      } finally {
        vi.unstubAllGlobals();
      }
    });
  });

  it("answers Ctrl+F only with the focus in the panel, and takes the focus back to an open bar", async () => {
    const outside = document.body.appendChild(document.createElement("input"));
    try {
      await choose([new File([markdown], "Grace.md")]);
      const press = (target: Element) => act(async () => target.dispatchEvent(new KeyboardEvent("keydown", { key: "f", ctrlKey: true, bubbles: true, cancelable: true })));
      // Another pane's field, or the page body, keeps its own Ctrl+F.
      await act(async () => outside.focus());
      await press(outside);
      await press(document.body);
      await settle();
      expect(container.querySelector("[data-find-bar]")).toBeNull();
      await act(async () => article().focus());
      await press(article());
      await settle();
      await typeQuery("grace");
      // Back in the document with the bar open: the field takes the focus, its text selected.
      await act(async () => article().focus());
      await press(article());
      const input = container.querySelector<HTMLInputElement>("[data-find-bar] input")!;
      expect(document.activeElement).toBe(input);
      expect([input.selectionStart, input.selectionEnd]).toEqual([0, 5]);
    } finally {
      outside.remove();
    }
  });

  // A search hit opens its resource at its section with the query as the find text.
  const epub: StudyResourceFull = {
    id: 1, name: "Gospel.epub", createdAt: 1, format: "epub", text: "One\n\nThe Word.\n\nTwo\n\nThe Word was light; the Word.",
    document: { format: "epub", data: null, sections: [{ title: "One", text: "One\n\nThe Word." }, { title: "Two", text: "Two\n\nThe Word was light; the Word." }] },
  };
  it.each([
    ["a text file", { id: 1, name: "Notes.txt", createdAt: 1, format: "text", text: "Light of the world.\nLight." } satisfies StudyResourceFull, 0, "light", "1 / 2"],
    ["a Markdown file", { id: 1, name: "Notes.md", createdAt: 1, format: "text", text: "## Light\n\n*Light* of the world." } satisfies StudyResourceFull, 0, "light", "1 / 2"],
    ["an EPUB chapter", epub, 1, "word", "1 / 2"],
  ])("a search hit in %s opens the find bar on its query at its section", async (_kind, resource, section, query, counted) => {
    stored = [resource];
    const location: ResourceLocation = { id: 1, section, revision: 1, find: query };
    await act(async () => root.render(<AppPreferencesProvider key="hit"><ResourcesPanel location={location} /></AppPreferencesProvider>));
    await settle();
    expect(container.querySelector<HTMLInputElement>("[data-find-bar] input")?.value).toBe(query);
    expect(status()).toBe(counted);
    if (resource.document) expect(container.querySelector<HTMLSelectElement>('select[aria-label="EPUB chapter"]')?.value).toBe(String(section));
    // The same location again (the panel shown anew) does not open a closed bar a second time.
    await barButton("Close find");
    await act(async () => root.render(<AppPreferencesProvider key="hit"><ResourcesPanel location={location} /></AppPreferencesProvider>));
    await settle();
    expect(container.querySelector("[data-find-bar]")).toBeNull();
  });
});
