// @vitest-environment node
import { describe, expect, it } from "vitest";
import { errorText, isUserCancellation } from "./errors";

describe("errorText", () => {
  it.each([
    [new Error("This chapter is not in your library."), "This chapter is not in your library."],
    ["Invalid playback position.", "Invalid playback position."],
    [{ message: "A rejected value with a message" }, "A rejected value with a message"],
    [42, "42"],
    [null, "null"],
  ])("shows %o as %s", (error, text) => {
    expect(errorText(error)).toBe(text);
  });

  it("recognises the user's own cancellation of a file dialog in any case", () => {
    expect(isUserCancellation(new Error("Import cancelled"))).toBe(true);
    expect(isUserCancellation("EXPORT CANCELLED by the user")).toBe(true);
    expect(isUserCancellation(new Error("Download cancelled."))).toBe(false);
  });
});
