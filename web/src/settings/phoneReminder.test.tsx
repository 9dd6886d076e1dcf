// The reading reminder on a phone build (the user agent says Android) and on the desktop, in the
// main window with the bridge stubbed.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountApp, type MountedApp } from "../test/mountApp";
import type { CommandHandler } from "../test/fakeHost";
import { reminderOpenAttribute, reminderReadEvent } from "./phoneReminder";

let app: MountedApp;
let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  localStorage.clear();
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(async () => {
  await app.unmount();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.documentElement.removeAttribute(reminderOpenAttribute);
});

const phone = () => vi.spyOn(navigator, "userAgent", "get").mockReturnValue("Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36");
const android = { set_android_system_bars: async () => null };
const reminders = () => app.host.calls.filter((call) => call.command === "android_reminder").map((call) => call.args.args);
const dialog = () => document.querySelector("[data-settings]");
const row = (title: string) => dialog()!.querySelector(`[data-setting-row="${title}"]`);
const stored = () => JSON.parse(localStorage.getItem("eluvora-app-preferences") ?? "{}");

async function openReminders() {
  // The phone's layout keeps Settings under "More".
  if (!app.button("Settings")) await app.press(app.button("More"));
  await app.press(app.button("Settings"));
  await app.press(app.button("Home screen"));
  await app.press([...dialog()!.querySelectorAll("[role=tab]")].find((tab) => tab.textContent === "Reminders"));
}

describe("the phone's reading reminder", () => {
  it("is sent at start and on every change of the switch, the time and the language; a failure is only logged", async () => {
    phone();
    let fail = false;
    app = await mountApp("#/home", {
      ...android,
      android_reminder: async () => {
        if (fail) throw new Error("Notifications are unavailable.");
        return { allowed: true };
      },
    });
    await openReminders();
    await app.press(row("Daily reading reminder")!.querySelector("input"));
    await app.type(row("Reminder time")!.querySelector("input"), "06:45");
    expect(reminders()).toEqual([
      { enabled: false, time: "08:00", language: "en" },
      { enabled: true, time: "08:00", language: "en" },
      { enabled: true, time: "06:45", language: "en" },
    ]);
    expect(row("Daily reading reminder")!.textContent).toContain("Receive a daily notification at your device’s local time.");
    expect(dialog()!.textContent).toContain("Notifications arrive around your chosen local time, even when the app is closed.");
    fail = true;
    await app.press(row("Daily reading reminder")!.querySelector("input"));
    expect(reminders().at(-1)).toEqual({ enabled: false, time: "06:45", language: "en" });
    expect(warn).toHaveBeenCalledWith("Could not schedule reading reminder", expect.any(Error));
    expect(document.querySelector("[role=alert]")).toBeNull();
  });

  it("offers to allow notifications when the phone has not, and shows the new answer or its failure", async () => {
    phone();
    localStorage.setItem("eluvora-app-preferences", JSON.stringify({ setupComplete: true, reminder: true, reminderTime: "07:30" }));
    const answers: CommandHandler<"android_reminder">[] = [async () => ({ allowed: false }), async () => { throw new Error("The system refused."); }, async () => ({ allowed: true })];
    app = await mountApp("#/home", { ...android, android_reminder: (args) => answers.shift()!(args) });
    await openReminders();
    const allow = () => [...dialog()!.querySelectorAll("button")].find((button) => button.textContent === "Allow notifications");
    await app.press(allow());
    expect(dialog()!.querySelector("[role=alert]")?.textContent).toBe("The system refused.");
    await app.press(allow());
    expect(reminders().slice(1)).toEqual([
      { enabled: true, time: "07:30", language: "en", requestPermission: true },
      { enabled: true, time: "07:30", language: "en", requestPermission: true },
    ]);
    expect(allow()).toBeUndefined();
    expect(dialog()!.querySelector("[role=alert]")).toBeNull();
  });

  it.each([
    ["the mark the phone shell left on the document", () => document.documentElement.setAttribute(reminderOpenAttribute, "")],
    ["the event of a notification pressed later", () => undefined],
  ])("opens the Bible reader from %s", async (_name, before) => {
    phone();
    before();
    app = await mountApp("#/home", { ...android, android_reminder: async () => ({ allowed: true }) });
    if (window.location.hash === "#/home") await act(async () => void window.dispatchEvent(new Event(reminderReadEvent)));
    await app.settle();
    expect(window.location.hash).toBe("#/bible");
    expect(document.documentElement.hasAttribute(reminderOpenAttribute)).toBe(false);
  });

  it("sends nothing on the desktop, which keeps the phone's texts out of its settings", async () => {
    localStorage.setItem("eluvora-app-preferences", JSON.stringify({ setupComplete: true, reminder: true }));
    app = await mountApp("#/home", {});
    await openReminders();
    await act(async () => void window.dispatchEvent(new Event(reminderReadEvent)));
    await app.settle();
    expect(reminders()).toEqual([]);
    expect(window.location.hash).toBe("#/home");
    expect(row("Daily reading reminder")!.textContent).toContain("A reminder while the app is open, at your device’s local time.");
    expect(dialog()!.textContent).not.toContain("Notifications arrive");
    expect(stored().reminder).toBe(true);
  });
});
