// The manuscript's toolbar state and word count follow the editor instance the editor hook hands
// each render, also when that instance replaces one destroyed before the page mounted it.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { Editor } from "@tiptap/core";
import { manuscriptExtensions, useManuscriptStatus } from "./ManuscriptEditor";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const editorWith = (text: string) =>
  new Editor({ extensions: manuscriptExtensions(""), content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text }] }] } });

function Count({ editor }: { editor: Editor | null }) {
  const status = useManuscriptStatus(editor);
  return <p>{status ? `${status.words} words` : "none"}</p>;
}

let root: Root | undefined;
let container: HTMLElement | undefined;
afterEach(() => {
  act(() => root?.unmount());
  container?.remove();
});

describe("the manuscript's word count", () => {
  it("counts the editor it is given after the first one was destroyed and replaced", async () => {
    container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
    const first = editorWith("Of his fulness");
    await act(async () => root!.render(<Count editor={first} />));
    expect(container.textContent).toBe("3 words");

    // The hook's instance was destroyed before the page mounted; its replacement holds the text.
    first.destroy();
    const second = editorWith("Of his fulness have all we received");
    await act(async () => root!.render(<Count editor={second} />));
    expect(container.textContent).toBe("7 words");

    await act(async () => {
      second.commands.insertContentAt(second.state.doc.content.size - 1, " grace");
    });
    expect(container.textContent).toBe("8 words");
    second.destroy();
  });
});
