// The resources panel on a stubbed bridge: the empty library, adding a Markdown file and an EPUB
// in one import, reading them (the Markdown without any of its script), and removing one.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { strToU8, zipSync } from "fflate";
import { installFakeHost, type FakeHost } from "../test/fakeHost";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { ResourcesPanel, type StudyResourceFull } from "./ResourcesPanel";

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
