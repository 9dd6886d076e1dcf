// Tabs show which one is selected: the state variants in every tab's classes name attributes the
// tab component really sets on the selected tab (it marks it data-active, not data-selected).
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { expect, it } from "vitest";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { defaultAppPreferences } from "../preferences/appPreferences";
import { BookPicker } from "./BookPicker";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function sources(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.tsx$/.test(name) && !/\.test\.tsx$/.test(name) ? [path] : [];
  });
}

/** The `data-[…]` variants in the class names of each `<Tabs.Tab …>` of the interface. */
function tabVariants(): Array<[string, string]> {
  const found: Array<[string, string]> = [];
  for (const path of sources(join(__dirname, ".."))) {
    for (const tag of readFileSync(path, "utf8").matchAll(/<Tabs\.Tab\b[^>]*>/g))
      for (const variant of tag[0].matchAll(/data-\[([a-z-]+)\]:/g)) found.push([path.slice(path.indexOf("src")), variant[1]]);
  }
  return found;
}

it("styles the selected tab by an attribute the selected tab carries", async () => {
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  const books = [
    { code: "GEN", name: "Genesis", chapters: [1] },
    { code: "JHN", name: "John", chapters: [1] },
  ];
  await act(async () =>
    root.render(
      <AppPreferencesProvider initial={defaultAppPreferences}>
        <BookPicker books={books} currentBook="JHN" query="" renderRow={(book) => book.name} />
      </AppPreferencesProvider>,
    ),
  );
  const tabs = [...container.querySelectorAll<HTMLElement>("[role=tab]")];
  const selected = tabs.find((tab) => tab.getAttribute("aria-selected") === "true")!;
  const other = tabs.find((tab) => tab !== selected)!;
  expect(selected.textContent).toBe("New Testament");

  const variants = tabVariants();
  expect(new Set(variants.map(([file]) => file)).size).toBeGreaterThanOrEqual(3);
  for (const [file, name] of variants) {
    expect(selected.hasAttribute(`data-${name}`), `${file}: data-[${name}] on the selected tab`).toBe(true);
    expect(other.hasAttribute(`data-${name}`), `${file}: data-[${name}] on another tab`).toBe(false);
  }
  await act(async () => root.unmount());
  container.remove();
});
