// The basic editor's Bible tools with the bridge stubbed: "Link to passage" links a saved note
// after its pending edits are saved, and "Insert verses" quotes the chosen verses in chapter order.

import type { ContentNode } from "../reader/content";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Library, Note, SaveNoteRequest } from "../native/types";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { NotesStore } from "../stores/notesStore";
import { installFakeHost, tick, type FakeHost } from "../test/fakeHost";
import { citationOf } from "../documents/pdfCitation";
import { pdfQuotationBlocks } from "../documents/pdfQuotation";
import { NoteEditor, type NoteEditorHandle, type NoteEditorProps } from "./NoteEditor";
import type { EditorPassage } from "./editorDraft";
import { clampBox, initialBox, resizeBox } from "./floatingBox";
import type { DocNode } from "./noteDocument";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const library: Library = {
  translations: [{ id: 1, name: "King James", abbreviation: "KJV", language: "en", attribution: "", direction: "ltr", books: [{ code: "JHN", name: "John", chapters: [1, 3] }] }],
  position: null,
};
const verse = (number: string, text: string): ContentNode[] => [
  { type: "element", tag: "verse", attributes: { number }, children: [] },
  { type: "text", text },
];
// A chapter 3 of 201 verses (the chooser's limit is 200); chapter 1 has one.
const chapters: Record<number, ContentNode[]> = {
  1: verse("1", "In the beginning was the Word"),
  3: Array.from({ length: 201 }, (_, index) => verse(String(index + 1), index === 15 ? "For God so loved the world" : `Verse text ${index + 1}`)).flat(),
};

const savedNote = (request: SaveNoteRequest): Note => ({
  id: 5, linkKey: "5".padStart(32, "0"), translationId: null, bookCode: null, chapter: null, verses: [], bookName: null, abbreviation: null, language: null, direction: null,
  title: request.title, tags: [], notebookId: null, content: request.content, plainText: "", createdAt: 1, updatedAt: 1,
});

let host: FakeHost;
let root: Root;
let container: HTMLElement;
let order: string[];
let saved: SaveNoteRequest[];
let editor: NoteEditorHandle | null = null;
const linkPassage = vi.fn();

beforeEach(() => {
  host = installFakeHost({ get_chapter: (args) => ({ number: 3, content: chapters[(args.position as { chapter: number }).chapter] }), focus_note_window: () => false });
  order = [];
  saved = [];
  linkPassage.mockReset();
});
afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  host.remove();
});

const onNoteLink = vi.fn();
const onPassage = vi.fn();

async function mount(note?: Note, others: Note[] = [], passage: EditorPassage | null = null, extra: Partial<NoteEditorProps> = {}) {
  onNoteLink.mockReset();
  onPassage.mockReset();
  const store = new NotesStore({
    notes: async () => (note ? [note, ...others] : others),
    drafts: async () => [],
    notebooks: async () => [],
    autosave: async (key, request) => {
      order.push("autosave");
      saved.push(request);
      return { draft: { key, updatedAt: 1, request: { ...request, id: 5 } }, note: savedNote(request) };
    },
    linkPassage: async (id, position, verses) => {
      order.push("link");
      linkPassage(id, position, verses);
      return { ...savedNote(saved.at(-1)!), ...position, verses };
    },
  });
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => {
    root.render(
      <AppPreferencesProvider>
        <NoteEditor ref={(handle) => void (editor = handle)} draft={{ key: "k", passage, note }} store={store} library={() => library} onClose={() => {}} onNoteLink={onNoteLink} onPassage={onPassage} {...extra} />
      </AppPreferencesProvider>,
    );
    await store.reload();
    await tick();
  });
}

const dialog = () => document.querySelector<HTMLElement>("[role=dialog]")!;
const buttonIn = (scope: Element, name: string) => [...scope.querySelectorAll("button")].find((b) => b.textContent?.trim() === name) as HTMLButtonElement;
const box = (label: string) => dialog().querySelector<HTMLInputElement>(`input[aria-label='Verse ${label}']`)!;
async function tool(value: string) {
  await act(async () => {
    const menu = container.querySelector<HTMLSelectElement>("select[aria-label='Note tools']")!;
    menu.value = value;
    menu.dispatchEvent(new Event("change", { bubbles: true }));
    await tick();
  });
}
async function click(element: HTMLElement) {
  await act(async () => {
    element.click();
    await tick();
    await tick();
  });
}
async function pick(select: HTMLSelectElement, value: string) {
  await act(async () => {
    select.value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
    await tick();
  });
}
const toChapter = (n: string) => pick(dialog().querySelector<HTMLSelectElement>("select[aria-label='Passage chapter']")!, n);
const toolChoices = () => [...container.querySelectorAll<HTMLOptionElement>("select[aria-label='Note tools'] option")].map((option) => option.textContent);

const paragraph = (...content: DocNode[]): DocNode => ({ type: "doc", content: [{ type: "paragraph", content }] });

describe("links between notes", () => {
  it("links to another note found by search, and lists the notes that link here", async () => {
    const self = savedNote({ id: 5, position: null, verses: [], title: "Grace", content: paragraph({ type: "text", text: "Grace" }), notebookId: null, tags: [] });
    const hope = { ...self, id: 7, linkKey: "7".padStart(32, "0"), title: "Hope", plainText: "anchor of the soul", content: paragraph({ type: "text", text: "anchor" }) };
    const citing = { ...self, id: 8, linkKey: "8".padStart(32, "0"), title: "Faith", content: { type: "doc", content: [{ type: "bulletList", content: [{ type: "listItem", content: [paragraph({ type: "noteLink", attrs: { key: self.linkKey.toUpperCase(), label: "Grace" } }).content![0]] }] }] } };
    await mount(self, [hope, citing]);

    expect(container.textContent).toContain("Linked from 1 note");
    await click(buttonIn(container, "Faith"));
    expect(onNoteLink).toHaveBeenCalledWith(citing.linkKey);

    await tool("note");
    const titles = () => [...dialog().querySelectorAll("li button span:first-child")].map((span) => span.textContent);
    expect(titles()).toEqual(["Faith", "Hope"]);
    await act(async () => {
      const search = dialog().querySelector<HTMLInputElement>("input[aria-label='Find a note to link']")!;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(search, "anchor");
      search.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(titles()).toEqual(["Hope"]);
    await click(buttonIn(dialog(), "Hopeanchor of the soul"));
    expect(document.querySelector("[role=dialog]")).toBeNull();
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 700)));
    const links = (saved.at(-1)!.content as DocNode).content!.flatMap((block) => block.content ?? []).filter((node) => node.type === "noteLink");
    expect(links.map((node) => node.attrs)).toEqual([{ key: hope.linkKey, label: "Hope" }]);
  });
});

describe("the basic editor's Bible tools", () => {
  it("links a saved note to the chosen verses after saving its pending edits", async () => {
    const note = savedNote({ id: 5, position: null, verses: [], title: "Grace", content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "Grace" }] }] }, notebookId: null, tags: [] });
    await mount(note);
    expect(toolChoices()).toContain("Link to passage");
    await tool("passage");
    expect(dialog().getAttribute("aria-label")).toBe("Link note to a passage");
    await toChapter("3");
    await click(box("17"));
    await click(box("16"));
    await click(buttonIn(dialog(), "Link 2 verses"));

    expect(order).toEqual(["autosave", "link"]);
    expect(linkPassage).toHaveBeenCalledWith(5, { translationId: 1, bookCode: "JHN", chapter: 3 }, ["16", "17"]);
    expect(document.querySelector("[role=dialog]")).toBeNull();
    expect(container.textContent).toContain("John 3:16–17 · KJV");
    expect(toolChoices()).not.toContain("Link to passage");
  });

  it("allows at most 200 verses and clears the choice when the chapter changes", async () => {
    await mount();
    await tool("passage");
    await toChapter("3");
    await act(async () => {
      for (let label = 1; label <= 201; label += 1) box(String(label)).click();
    });
    expect(box("200").checked).toBe(true);
    expect(box("201").disabled).toBe(true);
    expect(buttonIn(dialog(), "Link 200 verses")).toBeDefined();
    await toChapter("1");
    expect(box("1").checked).toBe(false);
    expect(buttonIn(dialog(), "Link selected verses").disabled).toBe(true);
  });

  const john = (chapter: number): EditorPassage => ({ translationId: 1, bookCode: "JHN", chapter, verses: ["1"], bookName: "John", abbreviation: "KJV", language: "en", direction: "ltr" });
  it.each([
    ["the reader's chapter", { translationId: 1, bookCode: "JHN", chapter: 3 }, null, "3"],
    ["the reader's chapter before the note's passage", { translationId: 1, bookCode: "JHN", chapter: 3 }, john(1), "3"],
    ["the note's passage while the reader's Bible is gone", { translationId: 9, bookCode: "JHN", chapter: 1 }, john(3), "3"],
    ["the first chapter without either", { translationId: 9, bookCode: "JHN", chapter: 3 }, null, "1"],
  ] as const)("opens the verses chooser at %s", async (_name, position, passage, chapter) => {
    await mount(undefined, [], passage, { library: () => ({ ...library, position }) });
    await tool("verses");
    expect(dialog().querySelector<HTMLSelectElement>("select[aria-label='Passage chapter']")?.value).toBe(chapter);
  });

  it("inserts the chosen verses as a quotation with its passage citation", async () => {
    await mount();
    await tool("verses");
    expect(dialog().getAttribute("aria-label")).toBe("Insert Bible verses");
    await toChapter("3");
    await click(box("17"));
    await click(box("16"));
    await click(buttonIn(dialog(), "Insert 2 verses"));
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 700)));

    const content = saved.at(-1)!.content as DocNode;
    const quote = content.content!.find((block) => block.type === "blockquote")!;
    expect(quote.content!.map((paragraph) => paragraph.content![0].text)).toEqual(["16 For God so loved the world", "17 Verse text 17"]);
    const citation = content.content!.flatMap((block) => block.content ?? []).find((node) => node.type === "passageCitation")!;
    expect(citation.attrs).toMatchObject({ abbreviation: "KJV", bookCode: "JHN", chapter: 3, verses: ["16", "17"] });
  });
});

describe("the advanced editor's Bible study tools", () => {
  const john: EditorPassage = { translationId: 1, bookCode: "JHN", chapter: 3, verses: ["16"], bookName: "John", abbreviation: "KJV", language: "en", direction: "ltr" };
  const citation = { abbreviation: "KJV", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: ["16"] };
  // A heading needs the advanced editor, so the note opens in it.
  const headed = (title: string) =>
    savedNote({ id: 5, position: null, verses: [], title, content: { type: "doc", content: [{ type: "heading", attrs: { level: 1 }, content: [{ type: "text", text: title }] }] }, notebookId: null, tags: [] });
  const studyTools = () => container.querySelector<HTMLSelectElement>("select[aria-label='Bible study tools']")!;
  const studyChoices = () => [...studyTools().options].map((option) => option.textContent);
  const lastSaved = async () => {
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 700)));
    return saved.at(-1)!.content as DocNode;
  };
  const inlines = (document: DocNode) => document.content!.flatMap((block) => block.content ?? []);

  it("offers the passage tools by whether the note has a passage, and inserts a study outline", async () => {
    await mount(headed("Grace"));
    expect(studyChoices()).toEqual(["Bible study tools", "Insert verses", "Link to passage", "Link to note", "Insert study outline"]);
    await pick(studyTools(), "outline");
    const document = await lastSaved();
    const headings = document.content!.filter((block) => block.type === "heading" && block.attrs?.level === 2);
    expect(headings.map((block) => block.content![0].text)).toEqual(["Observation", "Interpretation", "Application", "Prayer"]);
    const after = headings.map((heading) => document.content![document.content!.indexOf(heading) + 1]);
    expect(after.every((block) => block.type === "paragraph" && !block.content?.length)).toBe(true);

    await pick(studyTools(), "passage");
    expect(dialog().getAttribute("aria-label")).toBe("Link note to a passage");
  });

  it("offers Text and the six heading levels as paragraph styles, each saved as its level", async () => {
    await mount(headed("Grace"));
    const styles = () => container.querySelector<HTMLSelectElement>("select[aria-label='Paragraph style']")!;
    expect([...styles().options].map((option) => option.textContent)).toEqual(["Paragraph style", "Text", "Heading 1", "Heading 2", "Heading 3", "Heading 4", "Heading 5", "Heading 6"]);
    await pick(styles(), "h6");
    expect((await lastSaved()).content![0]).toMatchObject({ type: "heading", attrs: { level: 6 } });
  });

  it("names every paragraph style in Amharic", async () => {
    localStorage.setItem("eluvora-app-preferences", JSON.stringify({ uiLanguage: "am" }));
    try {
      await mount(headed("Grace"));
      const labels = [...container.querySelectorAll<HTMLOptionElement>("select[aria-label='የአንቀጽ ስልት'] option")].map((option) => option.textContent);
      expect(labels.slice(2)).toEqual(["ርዕስ 1", "ርዕስ 2", "ርዕስ 3", "ርዕስ 4", "ርዕስ 5", "ርዕስ 6"]);
    } finally {
      localStorage.removeItem("eluvora-app-preferences");
    }
  });

  it.each([
    ["a valid attachment as its full text without the provenance", "John 1:1\nBSB Greek source\nWord-a · lemma-a · G3056\nverse text\ndetail one\nsource statement"],
    ["an invalid one as Word study", "Word study"],
  ])("shows %s", async (name, shown) => {
    const study = { version: 1, source: "bsb", reference: name.startsWith("a valid") ? "John 1:1" : "John 2:1", word: "Word-a", lemma: "lemma-a", strongs: "G3056", definition: null, englishPhrase: null, greekText: "verse text", details: ["detail one"], sources: ["source statement"], provenance: ["derived by a test"] };
    const note = savedNote({ id: 5, position: null, verses: [], title: "Study", content: { type: "doc", content: [{ type: "heading", attrs: { level: 1 }, content: [{ type: "text", text: "Study" }] }, { type: "wordStudyContext", attrs: { data: study } }] }, notebookId: null, tags: [] });
    await mount(note);
    const card = container.querySelector<HTMLElement>("[aria-label='Advanced note content'] [data-word-study-text]");
    expect(card?.textContent).toBe(shown);
  });

  it("the link field takes the focus as it opens, and Escape closes it and goes back to the writing", async () => {
    await mount(headed("Grace"));
    const open = buttonIn(container, "Insert link");
    await act(async () => void open.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true })));
    const field = container.querySelector<HTMLInputElement>("#note-link-address")!;
    expect(document.activeElement).toBe(field);
    await act(async () => void field.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true })));
    expect(container.querySelector("#note-link-address")).toBeNull();
    expect(container.querySelector("[aria-label='Advanced note content']")!.contains(document.activeElement)).toBe(true);
  });

  it("inserts and opens the linked passage, and links a note, inside the advanced document", async () => {
    const hope = { ...headed("Hope"), id: 7, linkKey: "7".padStart(32, "0") };
    await mount(headed("Grace"), [hope], john);
    expect(studyChoices()).toEqual(["Bible study tools", "Insert verses", "Insert linked passage reference", "Open linked passage", "Link to note", "Insert study outline"]);
    await pick(studyTools(), "open");
    expect(onPassage).toHaveBeenCalledWith(citation);

    await pick(studyTools(), "reference");
    await pick(studyTools(), "note");
    await click(buttonIn(dialog(), "Hope"));
    const found = inlines(await lastSaved()).filter((node) => node.type === "passageCitation" || node.type === "noteLink");
    expect(found.map((node) => [node.type, node.attrs])).toEqual([
      ["passageCitation", citation],
      ["noteLink", { key: hope.linkKey, label: "Hope" }],
    ]);
  });
});

describe("a PDF quotation in the open note", () => {
  const quotation = { title: "Genesis.pdf", firstPage: 2, lastPage: 3, top: 0.25, text: "  In the beginning \n\nGod created ", sha256: "ab".repeat(32) };
  const attrs = { title: "Genesis.pdf", firstPage: 2, lastPage: 3, top: 0.25, sha256: "ab".repeat(32) };
  const plain = savedNote({ id: 5, position: null, verses: [], title: "Creation", content: paragraph({ type: "text", text: "My note" }), notebookId: null, tags: [] });
  const headed = savedNote({ id: 5, position: null, verses: [], title: "Creation", content: { type: "doc", content: [{ type: "heading", attrs: { level: 1 }, content: [{ type: "text", text: "Creation" }] }] }, notebookId: null, tags: [] });

  it.each([
    ["the plain editor", plain],
    ["the advanced editor", headed],
  ])("is inserted into %s with a citation that carries what opening it needs", async (_, note) => {
    await mount(note);
    await act(async () => await editor!.insertBlocks(pdfQuotationBlocks(quotation)));
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 700)));
    const content = (saved.at(-1)!.content as DocNode).content!;
    const quote = content.find((block) => block.type === "blockquote")!;
    expect(quote.content!.map((line) => line.content![0].text)).toEqual(["In the beginning", "God created"]);
    expect(content[0].content![0].text).toBe(note === plain ? "My note" : "Creation");
    const cited = content.flatMap((block) => block.content ?? []).find((node) => node.type === "pdfCitation")!;
    expect(cited.attrs).toEqual(attrs);
    const rendered = container.querySelector("[data-pdf-citation]");
    expect(rendered && citationOf(rendered)).toEqual(attrs);
  });
});

describe("the floating editor", () => {
  const frame = () => container.querySelector<HTMLElement>("[data-floating-note]");

  it("floats on the advanced surface in a box it keeps inside the window, and docks without remounting", async () => {
    await mount(savedNote({ id: 5, position: null, verses: [], title: "", content: paragraph({ type: "text", text: "Grace" }), notebookId: null, tags: [] }));
    expect(container.querySelector("[aria-label='Advanced note content']")).toBeNull();
    await tool("float");
    const content = container.querySelector("[aria-label='Advanced note content']");
    expect(content).not.toBeNull();
    // jsdom's window is 1024 × 768: 900 wide, min(790, 768 − 72) high, centred, 56 from the top.
    expect(frame()!.style.cssText).toBe("left: 62px; top: 56px; width: 900px; height: 696px;");
    expect(frame()!.querySelector("[data-testid=floating-note-title]")!.textContent).toBe("New note");
    expect(toolChoices()).toContain("Dock editor");

    const handle = container.querySelector<HTMLElement>("[aria-label='Resize floating note']")!;
    const press = (key: string, shiftKey = false) => act(async () => void handle.dispatchEvent(new KeyboardEvent("keydown", { key, shiftKey, bubbles: true })));
    await press("ArrowRight");
    expect(frame()!.style.width).toBe("916px");
    await press("ArrowRight", true);
    await press("ArrowRight", true);
    // At most up to 8 px before the window's right edge: 1024 − 62 − 8.
    expect(frame()!.style.width).toBe("954px");
    await press("ArrowUp", true);
    expect(frame()!.style.height).toBe("648px");

    await click(buttonIn(frame()!, "Dock editor"));
    expect(frame()).toBeNull();
    expect(container.querySelector("[aria-label='Advanced note content']")).toBe(content);
  });
});

describe("the floating box", () => {
  it.each([
    ["a large window centres the initial box", initialBox({ width: 1280, height: 800 }), { left: 190, top: 56, width: 900, height: 728 }],
    ["a small window shrinks it and keeps 8 px inside", initialBox({ width: 600, height: 400 }), { left: 8, top: 56, width: 584, height: 328 }],
    ["a box dragged past the corner comes back inside", clampBox({ left: 900, top: 700, width: 400, height: 300 }, { width: 1000, height: 800 }), { left: 592, top: 492, width: 400, height: 300 }],
    ["a box is never smaller than 340 × 288", resizeBox({ left: 10, top: 10, width: 400, height: 300 }, 100, 100, { width: 1000, height: 800 }), { left: 10, top: 10, width: 340, height: 288 }],
    ["a resize stops 8 px before the far edges", resizeBox({ left: 100, top: 50, width: 400, height: 300 }, 5000, 5000, { width: 1000, height: 800 }), { left: 100, top: 50, width: 892, height: 742 }],
  ])("%s", (_case, box, expected) => {
    expect(box).toEqual(expected);
  });
});

describe("opening an older note", () => {
  it("saves its old-style quotation with a passage citation in place of the reference line", async () => {
    const verses = { type: "blockquote", content: [{ type: "paragraph", content: [{ type: "text", text: "16 For God so loved the world" }] }] };
    const reference = { type: "paragraph", content: [{ type: "text", text: "John 3:16 (KJV)", marks: [{ type: "italic" }] }] };
    await mount(savedNote({ id: 5, position: null, verses: [], title: "Old", content: { type: "doc", content: [verses, reference] }, notebookId: null, tags: [] }));
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 700)));
    const content = saved.at(-1)!.content as DocNode;
    expect(content.content![1]).toEqual({
      type: "paragraph",
      content: [{ type: "passageCitation", attrs: { abbreviation: "KJV", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: ["16"] } }],
    });
  });
});

describe("a passage citation in the note", () => {
  const john = { abbreviation: "KJV", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: ["16"] };
  const cited = (attrs: Record<string, unknown>) =>
    savedNote({ id: 5, position: null, verses: [], title: "Grace", content: paragraph({ type: "text", text: "See " }, { type: "passageCitation", attrs }), notebookId: null, tags: [] });
  const citation = () => container.querySelector<HTMLButtonElement>("[role=textbox] button")!;

  it("reads Opening passage… and takes no second press until the owner has shown the passage", async () => {
    await mount(cited(john));
    let shown!: () => void;
    onPassage.mockImplementation(() => new Promise<void>((resolve) => (shown = resolve)));
    expect(citation().getAttribute("aria-label")).toBe("Open John 3:16 (KJV)");
    await click(citation());
    await click(citation());
    expect(onPassage.mock.calls).toEqual([[john]]);
    expect([citation().getAttribute("aria-label"), citation().disabled]).toEqual(["Opening passage…", true]);
    await act(async () => shown());
    expect([citation().getAttribute("aria-label"), citation().disabled]).toEqual(["Open John 3:16 (KJV)", false]);
  });

  it("refuses a citation that fails the check", async () => {
    await mount(cited({ ...john, verses: [] }));
    expect(citation().textContent).toBe("Unavailable passage");
    await click(citation());
    expect(onPassage).not.toHaveBeenCalled();
    expect(container.querySelector("[role=alert]")?.textContent).toBe("This passage citation is invalid.");
  });
});

describe("the presentation switch in Note tools", () => {
  afterEach(() => vi.unstubAllGlobals());
  it.each([
    ["sheet", false, "Open in split view"],
    ["split", false, "Open in dialog"],
    ["sheet", true, "Read beside"],
    ["split", true, "Open full screen"],
  ] as const)("from %s (mobile layout %s) reads %s and hands the change to the owner", async (presentation, mobile, label) => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: mobile && query === "(max-width: 767px)", media: query, addEventListener() {}, removeEventListener() {} }));
    const onPresentation = vi.fn(async () => {});
    await mount(undefined, [], null, { presentation, onPresentation });
    expect(toolChoices()).toContain(label);
    await tool("presentation");
    expect(onPresentation).toHaveBeenCalledTimes(1);
  });

  it("is not offered without an owner that can move the note", async () => {
    await mount();
    expect(toolChoices().filter((choice) => /split view|dialog|beside|full screen/.test(choice ?? ""))).toEqual([]);
  });
});
