import { describe, expect, it } from "vitest";
import { applyResolvedTheme, normalizeTheme, resolveTheme, themes } from "./themes";

describe("themes", () => {
  it("has 26 themes, zen-light among them, and only system without a palette", () => {
    expect(themes).toHaveLength(26);
    expect(new Set(themes.map((theme) => theme.value)).size).toBe(26);
    expect(themes.filter((theme) => theme.palette === null).map((theme) => theme.value)).toEqual(["system"]);
  });

  it.each([
    ["sepia", "sepia"],
    ["Sepia", "zen-light"],
    ["neon", "zen-light"],
    [null, "zen-light"],
    ["system", "system"],
  ])("a stored %s applies %s", (stored, value) => {
    expect(normalizeTheme(stored)).toBe(value);
  });

  it("resolves system by the colour-scheme preference", () => {
    expect([resolveTheme("system", true), resolveTheme("system", false), resolveTheme("midnight", false)]).toEqual(["dark", "light", "midnight"]);
  });

  it("puts the class, data-theme, colour scheme and palette variables on the element", () => {
    const element = document.createElement("html");
    element.classList.add("light");
    applyResolvedTheme(element, "cocoa");
    expect(element.classList.contains("dark")).toBe(true);
    expect(element.classList.contains("light")).toBe(false);
    expect(element.dataset.theme).toBe("cocoa");
    expect(element.style.getPropertyValue("--background")).toBe("#241b15");
    expect(element.style.getPropertyValue("--sidebar-primary-foreground")).toBe("#281b10");
    expect(element.style.getPropertyValue("--muted-foreground")).toBe("#c9b69e");
  });
});
