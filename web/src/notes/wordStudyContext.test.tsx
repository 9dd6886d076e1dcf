// The word-study attachment in the basic editor: its card for a valid record, the invalid
// message in place of a broken one, and the attachment's text in the editor's HTML copy.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { EditorContent, useEditor, type Editor } from "@tiptap/react";
import { afterEach, describe, expect, it } from "vitest";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { basicExtensions } from "./basicExtensions";
import type { WordStudyData } from "./wordStudy";
import { sourcePieces } from "./wordStudyContext";
import { installFakeHost, tick, type FakeHost } from "../test/fakeHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// A made-up record shaped like an attachment: none of its texts is study data.
const record: WordStudyData = {
  version: 1,
  source: "sblgnt",
  reference: "John 1:14",
  word: "word-b",
  lemma: "lemma-b",
  strongs: "G3056",
  definition: "definition text",
  englishPhrase: null,
  greekText: "verse text",
  details: ["Part of speech: Noun"],
  sources: ["source statement"],
  provenance: ["derived by a test"],
};

let root: Root | null = null;
let container: HTMLElement;
let host: FakeHost | null = null;
afterEach(async () => {
  await act(async () => root?.unmount());
  container.remove();
  host?.remove();
  host = null;
});

async function mount(data: unknown): Promise<Editor> {
  let made: Editor | null = null;
  function Surface() {
    const editor = useEditor({
      extensions: basicExtensions(),
      content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "My observation" }] }, { type: "wordStudyContext", attrs: { data } }] },
      immediatelyRender: true,
    });
    made = editor;
    return <EditorContent editor={editor} />;
  }
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () =>
    root!.render(
      <AppPreferencesProvider>
        <Surface />
      </AppPreferencesProvider>,
    ),
  );
  await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
  return made!;
}

describe("the word-study attachment in the editor", () => {
  it("shows the card and copies the full text", async () => {
    const editor = await mount(record);
    const text = container.textContent ?? "";
    expect(text).toContain("John 1:14 · SBLGNT / MorphGNT");
    expect(text).toContain("word-b · lemma-b · G3056 — definition text");
    expect([...container.querySelectorAll("summary")].map((summary) => summary.textContent)).toEqual(["Word details", "Sources"]);
    expect(text).not.toContain("derived by a test"); // provenance is kept for the copies only
    expect(editor.getHTML()).toContain("derived by a test");
    expect(editor.getText()).toContain("John 1:14\nSBLGNT / MorphGNT");
  });

  it("shows the invalid message in place of a broken record", async () => {
    const editor = await mount({ ...record, reference: "John 1:52" });
    expect(container.querySelector('[role="alert"]')?.textContent).toBe("This word-study attachment is invalid.");
    expect(editor.getText()).toContain("Invalid word-study attachment");
  });

  it("cuts source statements into text and https links", () => {
    const cases: Array<[string, Array<{ text: string; url?: string }>]> = [
      ["No address here.", [{ text: "No address here." }]],
      [
        "Text. Source: https://example.org/a/b. License: https://example.org/l;",
        [{ text: "Text. Source: " }, { text: "https://example.org/a/b", url: "https://example.org/a/b" }, { text: ". License: " }, { text: "https://example.org/l", url: "https://example.org/l" }, { text: ";" }],
      ],
      ["See https://example.org/x, then go.", [{ text: "See " }, { text: "https://example.org/x", url: "https://example.org/x" }, { text: ", then go." }]],
      // Only https addresses become links; a plain http one and a broken one stay text.
      ["Old http://example.org/x and https://[bad and done", [{ text: "Old http://example.org/x and https://[bad and done" }]],
      ["https://example.org/p?q=1#f.\nnext", [{ text: "https://example.org/p?q=1#f", url: "https://example.org/p?q=1#f" }, { text: ".\nnext" }]],
    ];
    for (const [text, pieces] of cases) expect(sourcePieces(text), text).toEqual(pieces);
  });

  it("opens a source link through the host's link opener and shows a failure under the text", async () => {
    host = installFakeHost({});
    const opened: string[] = [];
    window.eluvora!.opener = {
      openUrl: async (url: string) => {
        opened.push(url);
        if (url.endsWith("/license")) throw new Error("The link opener may not open it");
      },
      openPath: async () => {},
      revealItemInDir: async () => {},
    } as NonNullable<typeof window.eluvora>["opener"];
    await mount({ ...record, sources: ["Greek text. Source: https://example.org/text. License: https://example.org/license."] });
    const links = [...container.querySelectorAll<HTMLAnchorElement>("a")];
    expect(links.map((link) => link.getAttribute("href"))).toEqual(["https://example.org/text", "https://example.org/license"]);
    await act(async () => {
      links[0].click();
      await tick();
    });
    expect(opened).toEqual(["https://example.org/text"]);
    expect(container.querySelector('[role="alert"]')).toBeNull();
    await act(async () => {
      links[1].click();
      await tick();
    });
    expect(opened).toEqual(["https://example.org/text", "https://example.org/license"]);
    expect(container.querySelector('[role="alert"]')?.textContent).toBe("The link opener may not open it");
  });
});
