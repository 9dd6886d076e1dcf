// The Plans page in the real shell, the bridge stubbed: a long plan shows the fortnight of its
// open day, its bars are styled bars, and a new plan can read through the Old Testament.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SavedPassage, Translation } from "../native/types";
import { mountApp, type MountedApp } from "../test/mountApp";
import type { ReadingPlan } from "./plans";
import { addDays, localDate } from "./savedPassage";

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
});
afterEach(async () => {
  await app?.unmount();
  vi.unstubAllGlobals();
});

const web: Translation = {
  id: 1, name: "World English Bible", abbreviation: "WEB", language: "en", attribution: "", direction: "ltr",
  books: [{ code: "GEN", name: "Genesis", chapters: [1, 2] }, { code: "JHN", name: "John", chapters: [1, 2, 3] }],
};
const chapter = (n: number): SavedPassage => ({ abbreviation: "WEB", language: "en", bookCode: "GEN", bookName: "Genesis", chapter: n, verses: [] });
// Forty days begun 37 days ago, every day read but the 38th and later: today's reading is day 38.
const plan: ReadingPlan = {
  id: "p1", title: "Forty days", startDate: addDays(localDate(), -37), archived: false,
  days: Array.from({ length: 40 }, (_, i) => ({ passages: [chapter(i + 1)], completed: [i < 37 ? 1 : null] })),
};
const shownDays = () => [...app.container.querySelectorAll("[data-plan-day]")].map((day) => Number(day.getAttribute("data-plan-day")));

describe("the Plans page", () => {
  it("shows the fortnight that holds today's open day, pages through the rest, and draws styled bars", async () => {
    app = await mountApp("#/plans", {
      get_library: async () => ({ translations: [web], position: null }),
      get_personal_library: async () => ({ plans: [{ ...plan }], bookmarks: [], sermons: [] }),
    });
    await vi.waitFor(() => expect(shownDays().length).toBeGreaterThan(0));
    expect(shownDays()).toEqual([29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40]);
    expect(app.container.querySelector("[data-plan-day='38']")?.textContent).toContain("Today");
    expect(app.container.querySelector("[data-plan-day='37'] [data-day-complete]")).not.toBeNull();
    expect(app.container.querySelector("[data-plan-day='38'] [data-day-complete]")).toBeNull();
    expect(app.container.textContent).toContain("29–40 of 40 days");
    await app.press(app.button("Earlier days"));
    expect(shownDays()).toEqual(Array.from({ length: 14 }, (_, i) => 15 + i));
    // No native bars, whose dark track made an empty bar look full.
    expect(app.container.querySelectorAll("progress")).toHaveLength(0);
    const bar = app.container.querySelector("[role=progressbar][aria-label='Forty days']");
    expect([bar?.getAttribute("aria-valuenow"), (bar?.querySelector("[data-progress-fill]") as HTMLElement | null)?.style.width]).toEqual(["93", "93%"]);
  });

  it("offers the Old Testament and all the Bible's books for a new plan", async () => {
    app = await mountApp("#/plans", {
      get_library: async () => ({ translations: [web], position: null }),
      get_personal_library: async () => ({ plans: [], bookmarks: [], sermons: [] }),
    });
    await vi.waitFor(() => expect(app.button("New plan")?.disabled).toBe(false));
    await app.press(app.button("New plan"));
    const select = [...document.querySelectorAll<HTMLSelectElement>("[role=dialog] select")].find((element) => !element.getAttribute("aria-label"))!;
    expect([...select.options].slice(0, 4).map((option) => option.textContent)).toEqual(["All books in this Bible", "Old Testament", "The Gospels", "New Testament"]);
    select.value = "ot";
    select.dispatchEvent(new Event("change", { bubbles: true }));
    await app.settle();
    expect(document.querySelector("[role=dialog]")?.textContent).toContain("2 chapters · 2 days.");
  });
});
