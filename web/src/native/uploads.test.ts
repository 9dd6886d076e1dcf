// The study import's PDF bytes on a stubbed bridge and fetch: sent as the body of the upload the
// host issues and named by its token, in base64 only for a host without uploads, and refused on
// the page side past the upload's limit or when the host refuses the body.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../test/fakeHost";
import { importStudyResources } from "./commands";
import { UPLOAD_TOO_LARGE } from "./uploads";

const TOKEN = "ab".repeat(32);
const pdfBytes = new TextEncoder().encode("%PDF-1.4 Romans");
const record = () => ({ name: "Romans.pdf", text: "", document: { format: "pdf", sections: [{ title: "Page 1", text: "" }], data: null }, bytes: pdfBytes });

let host: FakeHost;
let fetched: Array<{ url: string; method?: string; body: unknown }>;
let answer: Response;

function install(withUploads: boolean, maxBytes = 100_000_000) {
  host = installFakeHost({ import_study_resources: () => [] }, "main", withUploads ? () => ({ token: TOKEN, url: `eluvora://localhost/upload/${TOKEN}`, maxBytes }) : undefined);
}

beforeEach(() => {
  fetched = [];
  answer = new Response('{"size":15}', { status: 200 });
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    fetched.push({ url, method: init.method, body: init.body });
    return answer;
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  host.remove();
});

const imported = () => host.calls.filter((call) => call.command === "import_study_resources").map((call) => call.args.files);

describe("study import uploads", () => {
  it("sends the bytes as the upload's body and the token in the record", async () => {
    install(true);
    await importStudyResources([record(), { name: "a.md", text: "# A" }]);
    expect(host.calls.find((call) => call.command === "upload.begin")?.args).toEqual({ command: "import_study_resources" });
    expect(fetched).toEqual([{ url: `eluvora://localhost/upload/${TOKEN}`, method: "PUT", body: pdfBytes }]);
    expect(imported()).toEqual([[{ name: "Romans.pdf", text: "", document: { format: "pdf", sections: [{ title: "Page 1", text: "" }], data: null }, upload: TOKEN }, { name: "a.md", text: "# A" }]]);
  });

  it("falls back to base64 only for a host without uploads", async () => {
    install(false);
    await importStudyResources([record()]);
    expect(fetched).toEqual([]);
    const [[sent]] = imported() as Array<Array<{ document: { data: string }; bytes?: unknown; upload?: unknown }>>;
    expect(atob(sent.document.data)).toBe("%PDF-1.4 Romans");
    expect(sent).not.toHaveProperty("bytes");
    expect(sent).not.toHaveProperty("upload");
  });

  it.each([
    ["the page side's limit", () => install(true, 14), UPLOAD_TOO_LARGE, 0],
    ["the host's refusal of the body", () => { install(true); answer = new Response(UPLOAD_TOO_LARGE, { status: 413 }); }, UPLOAD_TOO_LARGE, 1],
  ])("imports nothing past %s", async (_, setUp, sentence, puts) => {
    setUp();
    await expect(importStudyResources([record()])).rejects.toThrow(sentence);
    expect(fetched).toHaveLength(puts);
    expect(imported()).toEqual([]);
  });
});
