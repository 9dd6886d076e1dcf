// @vitest-environment node
import { describe, expect, it } from "vitest";
import { isPlaceholderHost, isPlaceholderUrl } from "./placeholder";

describe("placeholder hosts", () => {
  it.each([
    ["files.audio-publisher.invalid", true],
    ["API.CORVANE.INVALID.", true],
    ["invalid", true],
    ["", true],
    ["invalid.example.org", false],
    ["files.example.invalidx", false],
    ["127.0.0.1", false],
    ["www.wordproject.org", false],
  ])("%s → %s", (host, placeholder) => expect(isPlaceholderHost(host)).toBe(placeholder));

  it("reads a URL's host, and takes an address that does not parse as none", () => {
    expect(isPlaceholderUrl("https://api.corvane.invalid/v1")).toBe(true);
    expect(isPlaceholderUrl("https://api.example.org/v1")).toBe(false);
    expect(isPlaceholderUrl("not a url")).toBe(true);
  });
});
