// @vitest-environment node
import { describe, expect, test } from "vitest";
import { narrowPseudoElementReset } from "./pseudoElementReset";

describe("narrowPseudoElementReset", () => {
  test.each([
    // Every element's ::before and ::after, in each way a selector list can write them.
    [["*", "::after", "::before", "::backdrop"], ["*", ':where([class*="after:"])::after', ':where([class*="before:"])::before', "::backdrop"]],
    [["*", ":before", ":after"], ["*", ':where([class*="before:"])::before', ':where([class*="after:"])::after']],
    [["*::before", " *::after "], [':where([class*="before:"])::before', ':where([class*="after:"])::after']],
    // A pseudo-element of particular elements, and other pseudo-elements, stay as written.
    [[".after\\:absolute::after", "[data-verse-number]::after", "::backdrop", "::file-selector-button", "::placeholder"], [".after\\:absolute::after", "[data-verse-number]::after", "::backdrop", "::file-selector-button", "::placeholder"]],
  ])("%j", (selectors, expected) => {
    expect(narrowPseudoElementReset(selectors)).toEqual(expected);
  });
});
