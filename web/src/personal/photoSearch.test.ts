// @vitest-environment node
// Online photo search against a loopback copy of the repository: its API answers with canned
// pages and its image host serves the interface's own built-in photo.
import { readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { fetchPhoto, readPhotoResults, searchAddress, searchPhotos, trustedPhotoAddress, UNAVAILABLE, type PhotoSettings } from "./photoSearch";

const photo = readFileSync(join(__dirname, "../../public/splash-bible-study.webp"));
let server: Server;
let settings: PhotoSettings;
let base = "";
const requests: string[] = [];

const page = (index: number, title: string, thumburl: string, licence: string) => ({
  index,
  title,
  imageinfo: [{ thumburl, url: thumburl, extmetadata: { LicenseShortName: { value: licence } } }],
});

beforeAll(async () => {
  server = createServer((request, response) => {
    requests.push(request.url ?? "");
    const path = (request.url ?? "").split("?")[0];
    if (path === "/w/api.php") {
      response.setHeader("content-type", "application/json");
      response.end(
        JSON.stringify({
          query: {
            pages: [
              page(2, "File:Quiet_lake.webp", `${base}/wikipedia/commons/thumb/lake.webp`, "CC0 1.0"),
              page(1, "File:Mount_Sinai.jpg", `${base}/wikipedia/commons/thumb/sinai.webp`, "cc0"),
              page(3, "File:Someone's_photo.jpg", `${base}/wikipedia/commons/thumb/other.webp`, "CC BY-SA 4.0"),
              page(4, "File:Elsewhere.jpg", "https://images.example.org/wikipedia/commons/x.jpg", "CC0"),
            ],
          },
        }),
      );
    } else if (path.endsWith("/lake.webp") || path.endsWith("/sinai.webp")) {
      response.setHeader("content-type", "image/webp");
      response.end(photo);
    } else if (path.endsWith("/page.html")) {
      response.setHeader("content-type", "text/html");
      response.end("<p>not a photo</p>");
    } else if (path.endsWith("/huge.webp")) {
      response.setHeader("content-type", "image/webp");
      response.setHeader("content-length", "12000001");
      response.flushHeaders();
      response.destroy();
    } else {
      response.statusCode = 404;
      response.end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  settings = { api: `${base}/w/api.php`, origins: [base, base] };
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

describe("online photo search", () => {
  it("asks for CC0 bitmaps and keeps only trusted CC0 pages, in index order, with readable titles", async () => {
    const found = await searchPhotos("mountain landscape", undefined, settings);
    expect(found).toEqual([
      { title: "Mount Sinai", thumbnail: `${base}/wikipedia/commons/thumb/sinai.webp` },
      { title: "Quiet lake", thumbnail: `${base}/wikipedia/commons/thumb/lake.webp` },
    ]);
    const asked = new URL(requests.find((request) => request.startsWith("/w/api.php"))!, base).searchParams;
    expect(asked.get("gsrsearch")).toBe('mountain landscape filetype:bitmap incategory:"CC-Zero"');
    expect(Object.fromEntries([...asked].filter(([name]) => name !== "gsrsearch"))).toEqual({
      origin: "*", action: "query", generator: "search", gsrnamespace: "6", gsrlimit: "24", prop: "imageinfo", iiprop: "url|extmetadata",
      iiurlwidth: "1280", iiextmetadatafilter: "LicenseShortName", format: "json", formatversion: "2",
    });
  });

  it("cuts the query at 80 characters", () => {
    expect(new URL(searchAddress("a".repeat(100), settings)).searchParams.get("gsrsearch")).toBe(`${"a".repeat(80)} filetype:bitmap incategory:"CC-Zero"`);
  });

  it.each([
    ["the image host", "https://upload.wikimedia.org/wikipedia/commons/a/ab/x.jpg", true],
    ["plain http", "http://upload.wikimedia.org/wikipedia/commons/a/ab/x.jpg", false],
    ["another host", "https://upload.wikimedia.org.example.com/wikipedia/commons/x.jpg", false],
    ["a port", "https://upload.wikimedia.org:8443/wikipedia/commons/x.jpg", false],
    ["a user", "https://someone@upload.wikimedia.org/wikipedia/commons/x.jpg", false],
    ["a user and password", "https://a:b@upload.wikimedia.org/wikipedia/commons/x.jpg", false],
    ["a path outside the repository", "https://upload.wikimedia.org/wikipedia/en/x.jpg", false],
    ["not an address", "wikipedia/commons/x.jpg", false],
    ["not text", 42, false],
  ])("trusts %s: %s", (_what, address, trusted) => {
    expect(trustedPhotoAddress(address, { api: "https://commons.wikimedia.org/w/api.php", origins: ["https://upload.wikimedia.org", "https://upload.wikimedia.org"] })).toBe(trusted);
  });

  it("reads an answer without pages as no photos", () => {
    expect(readPhotoResults({ batchcomplete: true }, settings)).toEqual([]);
    expect(readPhotoResults(null, settings)).toEqual([]);
  });

  it("fetches a picked photo as a local picture", async () => {
    const blob = await fetchPhoto(`${base}/wikipedia/commons/thumb/lake.webp`, undefined, settings);
    expect(blob.type).toBe("image/webp");
    expect(Buffer.from(await blob.arrayBuffer()).equals(photo)).toBe(true);
  });

  it.each([
    ["an untrusted address, without asking", "https://images.example.org/wikipedia/commons/x.jpg"],
    ["a missing file", "/wikipedia/commons/thumb/gone.webp"],
    ["a page that is not a photo", "/wikipedia/commons/thumb/page.html"],
    ["a photo declared over 12 MB", "/wikipedia/commons/thumb/huge.webp"],
  ])("refuses %s", async (_what, address) => {
    const before = requests.length;
    await expect(fetchPhoto(address.startsWith("/") ? `${base}${address}` : address, undefined, settings)).rejects.toThrow(UNAVAILABLE);
    if (!address.startsWith("/")) expect(requests.length).toBe(before);
  });
});
