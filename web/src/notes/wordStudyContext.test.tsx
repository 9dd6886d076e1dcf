// The word-study attachment in the basic editor: its card for a valid record, the invalid
// message in place of a broken one, and the attachment's text in the editor's HTML copy.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { EditorContent, useEditor, type Editor } from "@tiptap/react";
import { afterEach, describe, expect, it } from "vitest";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { basicExtensions } from "./basicExtensions";
import type { WordStudyData } from "./wordStudy";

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
afterEach(async () => {
  await act(async () => root?.unmount());
  container.remove();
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
});
