// Every screen the main window shows, laid out in the real window at its own size (800×600) and at
// 1280×900, in English and in Amharic: each visible control can be reached and pressed where it is
// drawn, no two controls overlap, no text spills out of its box or is cut off, and the chapter
// reads as a column with its verse numbers beside their words (tests/e2e/layoutCheck.mjs). In a
// light and a dark theme the text of every control, error box and the reading text stands out
// from what is drawn behind it (tests/e2e/contrastCheck.mjs), and the Bible page and the
// Highlights page do so in every theme with every highlight colour, red-letter text in a highlight
// keeping the page's red wherever that red reads on it. Every dialog and popover takes the
// keyboard focus when it opens, closes with Escape and gives the focus back to what opened it;
// in a modal dialog Tab and Shift+Tab go round inside it.
// A failing screen is named with its size, language and theme, and its screenshot is saved.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { setValue, startApp } from "./harness.mjs";
import { chooseTranslation, shownTranslation } from "./passagePicker.mjs";
import { checkContrast } from "./contrastCheck.mjs";
import { checkLayout } from "./layoutCheck.mjs";

// The 1280×900 window needs a screen taller than the usual one.
process.env.ELUVORA_E2E_SCREEN ??= "1400x1000x24";

const sizes = [
  [800, 600],
  [1280, 900],
];
const languages = ["en", "am"];
// The layout does not change with the theme: it is checked in the first; contrast in both.
const sweptThemes = ["zen-light", "github"];
const allThemes = ["light", "soft-gray", "sepia", "parchment", "sage", "cool-blue", "lavender", "zen-light", "dark", "cocoa", "midnight", "zen-dark", "solarized-dark", "amber-night", "oled-black", "contrast", "spotify", "macos", "windows", "linux", "discord", "slack", "notion", "vscode", "github"];

const KEYS = { Escape: "\uE00C", Control: "\uE009", Tab: "\uE004", Shift: "\uE008" };
async function keys(app, ...sequence) {
  await app.use("main");
  const down = sequence.map((value) => ({ type: "keyDown", value }));
  const up = [...sequence].reverse().map((value) => ({ type: "keyUp", value }));
  await app.webdriver("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: [...down, ...up] }] });
}
const escape = (app) => keys(app, KEYS.Escape);

const shownPage = (app) => app.run("main", "return document.querySelector('[data-page]')?.dataset.page ?? null");
const present = (app, css) => app.run("main", "return !!document.querySelector(arguments[0])", css);
const gone = async (app, css) => !(await present(app, css));

// The topmost open dialog or popover (the layout check's scope when none is named).
const topDialog = `const open = [...document.querySelectorAll("[role=dialog], [role=alertdialog]")].filter((node) => node.getClientRects().length > 0 && getComputedStyle(node).visibility === "visible");
  return open[open.length - 1] ?? null;`;
const focused = (app) => app.run("main", `const at = document.activeElement; if (!at || at === document.body) return "the page"; return at.tagName.toLowerCase() + (at.getAttribute("aria-label") ? " “" + at.getAttribute("aria-label") + "”" : "") + [...at.attributes].filter((a) => a.name.startsWith("data-")).map((a) => "[" + a.name + "]").join("");`);
// The dialog: the one the CSS names, else the topmost.
const dialogOf = (css) => (css ? `return document.querySelector(${JSON.stringify(css)});` : topDialog);
// Where the focus is as a dialog opens: inside it, else a fault.
async function focusOnOpen(app, name, css = null) {
  const inside = await app.run("main", `const dialog = (() => { ${dialogOf(css)} })(); return !!dialog && dialog.contains(document.activeElement);`);
  return inside ? [] : [`${name} opened with the focus on ${await focused(app)}, not inside it`];
}
// Tab and Shift+Tab keep the focus inside a modal dialog: once round its controls and one more.
const tabbableIn = `[...dialog.querySelectorAll("button, input, select, textarea, a[href], [tabindex]")].filter((node) => !node.disabled && node.tabIndex >= 0 && node.getClientRects().length > 0).length`;
async function focusStaysInside(app, name, css = null) {
  const count = await app.run("main", `const dialog = (() => { ${dialogOf(css)} })(); return dialog ? ${tabbableIn} : 0;`);
  if (!count) return [`${name} has nothing to press`];
  for (const [label, sequence] of [["Tab", [KEYS.Tab]], ["Shift+Tab", [KEYS.Shift, KEYS.Tab]]]) {
    for (let k = 1; k <= Math.min(count + 1, 40); k += 1) {
      await keys(app, ...sequence);
      const inside = await app.run("main", `const dialog = (() => { ${dialogOf(css)} })(); return !!dialog && dialog.contains(document.activeElement);`);
      if (!inside) return [`${label} pressed ${k} times in ${name} took the focus to ${await focused(app)}`];
    }
  }
  return [];
}
// Escape closes the dialog and the focus goes back to what opened it (the CSS names it).
async function focusOnEscape(app, name, opener, css = null) {
  const before = await app.run("main", `const dialog = (() => { ${dialogOf(css)} })(); return dialog ? dialog.outerHTML.length : 0;`);
  if (!before) return [`${name} is not open before Escape`];
  await escape(app);
  try {
    await app.waitFor(() => app.run("main", `const dialog = (() => { ${dialogOf(css)} })(); return !dialog;`), { timeout: 5000, message: `${name} closed by Escape` });
  } catch {
    return [`${name} does not close with Escape`];
  }
  const back = await app.run("main", "return !!document.activeElement?.matches(arguments[0])", opener);
  return back ? [] : [`${name} gave the focus to ${await focused(app)}, not back to ${opener}`];
}

// Waits until nothing on the screen is loading and its layout has stayed the same over a few
// frames (fonts, lists and pictures drawn late move things).
async function settled(app) {
  await app.waitFor(
    () =>
      app.runAsync(
        "main",
        `const done = arguments[0];
         const frame = () => new Promise((resolve) => { requestAnimationFrame(() => resolve()); setTimeout(resolve, 100); });
         const shape = () => [...document.querySelectorAll("button, a, input, select, h1, h2, h3, [data-verse-number]")]
           .map((node) => { const r = node.getBoundingClientRect(); return [r.left, r.top, r.width, r.height].map(Math.round).join(","); }).join(";");
         (async () => {
           await document.fonts.ready;
           const busy = document.querySelector("[aria-busy=true]");
           const before = shape();
           for (let k = 0; k < 4; k += 1) await frame();
           done(!busy && shape() === before);
         })();`,
      ),
    { timeout: 30000, message: "the screen settled" },
  );
}

// Opens a page from its sidebar link, or by its address when the sidebar has none.
async function openPage(app, page, route) {
  if (await present(app, `nav a[href='#${route}']`)) await app.click("main", `nav a[href='#${route}']`);
  else await app.run("main", "location.hash = arguments[0]", `#${route}`);
  await app.waitFor(async () => (await shownPage(app)) === page, { timeout: 20000, message: `the ${page} page` });
}

const pages = [
  ["Home", "/home"],
  ["Bible", "/bible"],
  ["Catalog", "/catalog"],
  ["Corvane", "/corvane"],
  ["Audio", "/audio"],
  ["Videos", "/videos"],
  ["Plans", "/plans"],
  ["Notes", "/notes"],
  ["Sermons", "/notes/sermons"],
  ["History", "/history"],
  ["Bookmarks", "/bookmarks"],
  ["Highlights", "/highlights"],
  ["Daily", "/home/daily"],
  ["Split view", "/bible/split"],
];

// A new note's editor, and one of its "Note tools" chosen by a person who has tabbed to the
// menu; the dialog it opens is shown when the CSS finds something.
// A dialog the verse selection bar opens: the first verse's number chosen, then the bar's action.
async function fromSelectionBar(app, action, shown) {
  await openPage(app, "Bible", "/bible");
  await app.click("main", "[data-page-screen=Bible] [data-verse-number-button]");
  await app.waitFor(() => present(app, `[data-selection-bar] [data-selection-action=${action}]`), { message: "the selection bar" });
  await app.click("main", `[data-selection-bar] [data-selection-action=${action}]`);
  await app.waitFor(() => present(app, shown), { message: `the dialog of ${action}` });
  return null;
}
// A selection left after its dialog closed is emptied, so the next screen starts without its bar.
async function emptySelection(app) {
  if (await present(app, "[data-selection-bar]")) {
    await escape(app);
    await app.waitFor(() => gone(app, "[data-selection-bar]"), { message: "the selection emptied" });
  }
}
async function fromNoteTools(app, choice, shown) {
  await openPage(app, "Notes", "/notes");
  await settled(app);
  await app.waitFor(() => app.run("main", "return document.querySelector('[data-page-screen=Notes] [data-new-note]')?.disabled === false"), { timeout: 20000, message: "New note ready" });
  await app.click("main", "[data-page-screen=Notes] [data-new-note]");
  await app.waitFor(() => app.run("main", "return document.querySelector(`[data-note-tools] option[value='${arguments[0]}']`)?.disabled === false", choice), { timeout: 20000, message: "the note editor's tools" });
  await app.run("main", "document.querySelector('[data-note-tools]').focus()");
  await setValue(app, "[data-note-tools]", choice);
  await app.waitFor(() => present(app, shown), { timeout: 20000, message: `the dialog of ${choice}` });
  return null;
}
async function closeNewNote(app) {
  await app.click("main", "[data-close-note]");
  await app.waitFor(() => gone(app, "[data-note-tools]"), { timeout: 20000, message: "the note editor closed" });
}

// Screens that are more than a page: each opens itself and gives the element its check keeps to
// (null: the topmost dialog, else the whole window), and closes itself afterwards.
const overlays = [
  {
    name: "Bible with the search panel",
    async open(app) {
      await openPage(app, "Bible", "/bible");
      await app.click("main", "[data-sidebar-action=search]");
      await app.waitFor(() => present(app, "#study-search-panel input"), { message: "the search panel" });
      await setValue(app, "#study-search-panel input", "faith hope");
      await app.waitFor(() => present(app, "#study-search-panel [data-search-result]"), { timeout: 20000, message: "search results" });
      return null;
    },
    close: (app) => app.click("main", { xpath: "//aside[@id='study-search-panel']/div[1]/button[last()]" }),
  },
  {
    name: "Reading settings",
    async open(app) {
      await openPage(app, "Bible", "/bible");
      await app.click("main", "[data-reading-settings-button]:not([inert] *)");
      await app.waitFor(() => present(app, "[data-reading-settings]"), { message: "the reading settings" });
      return "[data-reading-settings]";
    },
    opener: "[data-reading-settings-button]:not([inert] *)",
  },
  {
    name: "Passage picker",
    async open(app) {
      await openPage(app, "Bible", "/bible");
      await app.click("main", "[data-passage-button]:not([inert] *)");
      await app.waitFor(() => present(app, "[data-header-picker=passage]"), { message: "the passage picker" });
      return null;
    },
    opener: "[data-passage-button]:not([inert] *)",
  },
  {
    // The confirming "Remove Bible" is drawn in the destructive colour.
    name: "A Bible's details, its removal asked",
    async open(app) {
      await openPage(app, "Catalog", "/catalog");
      await app.waitFor(() => present(app, "li[data-installed=true] [data-catalog-details]"), { timeout: 20000, message: "an installed Bible listed" });
      await app.click("main", "li[data-installed=true] [data-catalog-details]");
      await app.waitFor(() => present(app, "[role=dialog]"), { message: "the details" });
      await app.click("main", { xpath: "(//*[@role='dialog']//div[contains(@class,'justify-end')]/button)[1]" });
      await app.waitFor(() => app.run("main", "return [...document.querySelectorAll('[role=dialog] button')].some((b) => getComputedStyle(b).backgroundColor !== 'rgba(0, 0, 0, 0)' && b.className.includes('bg-destructive'))"), { message: "the removal asked" });
      return null;
    },
    opener: "li[data-installed=true] [data-catalog-details]",
    modal: true,
  },
  {
    name: "Save passage bookmark",
    open: (app) => fromSelectionBar(app, "bookmark", "[role=dialog] input"),
    // The selection, and its bar, go as the dialog opens: the focus comes back to the verse chosen.
    opener: "[data-page-screen=Bible] [data-verse-number-button]",
    modal: true,
    after: emptySelection,
  },
  {
    name: "Edit bookmark",
    async open(app) {
      await openPage(app, "Bookmarks", "/bookmarks");
      await settled(app);
      if (!(await present(app, "[data-edit-bookmark]"))) {
        // A bookmark named as its dialog opens: the name typed at once goes in.
        await openPage(app, "Bible", "/bible");
        await app.click("main", "[data-page-screen=Bible] [data-verse-number-button]");
        await app.waitFor(() => present(app, "[data-selection-bar] [data-selection-action=bookmark]"), { message: "the selection bar" });
        await app.click("main", "[data-selection-bar] [data-selection-action=bookmark]");
        await app.waitFor(() => present(app, "[role=dialog] input"), { message: "the bookmark dialog" });
        await typeKeys(app, "Morning\uE007");
        await app.waitFor(() => app.run("main", `return !(() => { ${topDialog} })()`), { message: "the bookmark saved" });
        if (await present(app, "[data-selection-bar]")) await escape(app);
        // The saved notice goes before the screens are looked at.
        await app.waitFor(() => gone(app, "[data-sonner-toast]"), { timeout: 20000, message: "the notice gone" });
        await openPage(app, "Bookmarks", "/bookmarks");
        await app.waitFor(() => present(app, "[data-edit-bookmark]"), { timeout: 20000, message: "the bookmark listed" });
        const named = await app.run("main", "return document.querySelector('[data-edit-bookmark]').closest('li').textContent");
        assert.match(named, /Morning/, "the name typed as the dialog opened is the bookmark's");
      }
      await app.click("main", "[data-edit-bookmark]");
      await app.waitFor(() => present(app, "[role=dialog] input"), { message: "the bookmark dialog" });
      return null;
    },
    opener: "[data-edit-bookmark]",
    modal: true,
  },
  {
    name: "Export and backup",
    async open(app) {
      await openPage(app, "Notes", "/notes");
      await settled(app);
      await app.click("main", { xpath: "(//*[@data-page-screen='Notes']//button[@aria-haspopup='menu'])[1]" });
      await app.waitFor(() => present(app, "[role=menuitem]"), { message: "the notes actions" });
      await app.click("main", { xpath: "(//*[@role='menuitem'])[last()]" });
      await app.waitFor(() => present(app, "[role=dialog]"), { message: "Export and backup" });
      return null;
    },
    opener: "[data-page-screen=Notes] button[aria-haspopup=menu]",
    modal: true,
  },
  {
    name: "Add bookmark: the passage chooser",
    async open(app) {
      await openPage(app, "Bookmarks", "/bookmarks");
      await settled(app);
      await app.waitFor(() => app.run("main", "return document.querySelector('[data-page-screen=Bookmarks] [data-add-bookmark]')?.disabled === false"), { timeout: 20000, message: "Add bookmark ready" });
      await app.click("main", "[data-page-screen=Bookmarks] [data-add-bookmark]");
      await app.waitFor(() => present(app, "[role=dialog] input[type=checkbox]"), { timeout: 20000, message: "the passage chooser's verses" });
      return null;
    },
    opener: "[data-page-screen=Bookmarks] [data-add-bookmark]",
    modal: true,
  },
  {
    name: "New plan",
    async open(app) {
      await openPage(app, "Plans", "/plans");
      await settled(app);
      await app.waitFor(() => app.run("main", "return document.querySelector('[data-page-screen=Plans] [data-new-plan]')?.disabled === false"), { timeout: 20000, message: "New plan ready" });
      await app.click("main", "[data-page-screen=Plans] [data-new-plan]");
      await app.waitFor(() => present(app, "[role=dialog] input[type=date]"), { message: "the new plan dialog" });
      return null;
    },
    opener: "[data-page-screen=Plans] [data-new-plan]",
    modal: true,
  },
  {
    name: "Guided prayer",
    async open(app) {
      await openPage(app, "Daily", "/home/daily");
      await settled(app);
      await app.click("main", "[data-page-screen=Daily] [data-begin-prayer]");
      await app.waitFor(() => present(app, "[role=dialog] [data-prayer-text]"), { message: "the guided prayer" });
      return null;
    },
    opener: "[data-page-screen=Daily] [data-begin-prayer]",
    modal: true,
  },
  {
    name: "New sermon project",
    async open(app) {
      await openPage(app, "Sermons", "/notes/sermons");
      await settled(app);
      await app.waitFor(() => app.run("main", "return document.querySelector('[data-page-screen=Sermons] [data-new-sermon]')?.disabled === false"), { timeout: 20000, message: "New sermon ready" });
      await app.click("main", "[data-page-screen=Sermons] [data-new-sermon]");
      await app.waitFor(() => present(app, "[role=dialog] input[maxlength='120']"), { message: "the new sermon dialog" });
      return null;
    },
    opener: "[data-page-screen=Sermons] [data-new-sermon]",
    modal: true,
  },
  {
    name: "Verse card",
    open: (app) => fromSelectionBar(app, "share", "[role=dialog] [data-verse-card]"),
    // As with the bookmark, the selection's bar goes as the card opens.
    opener: "[data-page-screen=Bible] [data-verse-number-button]",
    modal: true,
    after: emptySelection,
  },
  {
    name: "Link to a note",
    open: (app) => fromNoteTools(app, "note", "[role=dialog] input[type=search]"),
    opener: "[data-note-tools]",
    modal: true,
    after: closeNewNote,
  },
  {
    name: "Insert verses: the passage chooser",
    open: (app) => fromNoteTools(app, "verses", "[role=dialog] input[type=checkbox]"),
    opener: "[data-note-tools]",
    modal: true,
    after: closeNewNote,
  },
  {
    // Searched and filtered by colour: "Clear filters" shows beside the field, which keeps its text whole.
    name: "Highlights, searched and filtered",
    async open(app) {
      await openPage(app, "Highlights", "/highlights");
      await settled(app);
      if (!(await present(app, "[data-highlight-entry]"))) {
        await openPage(app, "Bible", "/bible");
        await app.click("main", "[data-page-screen=Bible] [data-verse-number-button]");
        await app.waitFor(() => present(app, "[data-selection-bar] [data-color]"), { message: "the selection bar" });
        await app.click("main", "[data-selection-bar] [data-color]");
        await app.waitFor(() => present(app, "[data-page-screen=Bible] [data-highlight]"), { message: "the highlight" });
        if (await present(app, "[data-selection-bar]")) await escape(app);
        await openPage(app, "Highlights", "/highlights");
        await app.waitFor(() => present(app, "[data-highlight-entry]"), { timeout: 20000, message: "the highlight listed" });
      }
      await setValue(app, "[data-page-screen=Highlights] [role=search] input", "the light");
      await setValue(app, "[data-page-screen=Highlights] [role=search] select", await app.run("main", "return document.querySelector('[data-page-screen=Highlights] [role=search] select option:nth-child(2)').value"));
      await app.waitFor(() => present(app, "[data-page-screen=Highlights] [role=search] select ~ button"), { message: "Clear filters" });
      return null;
    },
    async close(app) {
      await app.click("main", "[data-page-screen=Highlights] [role=search] select ~ button");
      await app.waitFor(() => gone(app, "[data-page-screen=Highlights] [role=search] select ~ button"), { message: "the filters cleared" });
    },
  },
  {
    name: "Bible with a find in the chapter",
    async open(app) {
      await openPage(app, "Bible", "/bible");
      await keys(app, KEYS.Control, "f");
      await app.waitFor(() => present(app, "[data-find-bar] input"), { message: "the find bar" });
      await setValue(app, "[data-find-bar] input", "the");
      await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-chapter-text] [data-find-match]')"), { message: "find marks" });
      return null;
    },
    // Escape gives the keys back to the chapter: the reader is where the focus goes.
    close: (app) => keys(app, KEYS.Escape),
    focusAfterClose: "[data-page-screen=Bible] [data-reader-scroll], [data-page-screen=Bible] [data-reader-scroll] *",
  },
  {
    // The selection bar, the reader's floating controls and the navigation, none over another.
    name: "Bible with a verse selected",
    async open(app) {
      await openPage(app, "Bible", "/bible");
      await app.click("main", "[data-page-screen=Bible] [data-verse-number-button]");
      await app.waitFor(() => present(app, "[data-selection-bar] [data-color]"), { message: "the selection bar" });
      return "[data-selection-bar], [data-page-screen=Bible] [data-chapter-actions], nav";
    },
    async close(app) {
      await escape(app);
      await app.waitFor(() => gone(app, "[data-selection-bar]"), { message: "the selection emptied" });
    },
  },
  {
    name: "Bible with a verse selected and the custom highlight editor",
    async open(app) {
      await openPage(app, "Bible", "/bible");
      await app.click("main", "[data-page-screen=Bible] [data-verse-number-button]");
      await app.waitFor(() => present(app, "[data-selection-bar] [data-color]"), { message: "the selection bar" });
      await app.click("main", { xpath: "//*[@data-selection-bar]//button[not(@data-color)][contains(@class,'self-start')]" });
      await app.waitFor(() => present(app, "[data-selection-bar] input[type=color]"), { message: "the custom highlight editor" });
      return "[data-selection-bar]";
    },
    close: escape,
  },
  {
    name: "Downloads",
    async open(app) {
      await app.click("main", "[data-sidebar-action=downloads]");
      await app.waitFor(() => present(app, "[role=dialog]"), { message: "the Downloads drawer" });
      return null;
    },
    opener: "[data-sidebar-action=downloads]",
    modal: true,
  },
  {
    name: "Study resources",
    async open(app) {
      await app.click("main", "[data-sidebar-action=resources]");
      await app.waitFor(() => present(app, "[role=dialog]"), { message: "the study resources" });
      return null;
    },
    opener: "[data-sidebar-action=resources]",
    modal: true,
  },
  {
    name: "Commands",
    async open(app) {
      await app.click("main", "[data-sidebar-action=commands]");
      await app.waitFor(() => present(app, "[data-palette-keys]"), { message: "the command menu" });
      return "div:has(> [data-palette-keys])";
    },
    opener: "[data-sidebar-action=commands]",
    dialog: "div:has(> [data-palette-keys])",
  },
];

// The settings dialog: every category, and each of its sections.
const settingsCategories = 8;
async function checkSettings(app, report, { layout, focus }) {
  await app.click("main", "[data-sidebar-action=settings]");
  await app.waitFor(() => present(app, "[data-settings] [data-settings-section]"), { message: "the settings" });
  if (focus) await report("Settings opened", await focusOnOpen(app, "Settings"));
  for (let category = 1; category <= settingsCategories; category += 1) {
    await app.click("main", `[data-settings] nav button:nth-child(${category})`);
    const tabs = await app.run("main", "return document.querySelectorAll('[data-settings] [role=tab]').length");
    for (let tab = 1; tab <= Math.max(1, tabs); tab += 1) {
      if (tabs > 0) await app.click("main", `[data-settings] [role=tab]:nth-child(${tab})`);
      await settled(app);
      const section = await app.run("main", "return document.querySelector('[data-settings-section]').dataset.settingsSection");
      await report(`Settings: ${section}`, [...(layout ? await checkLayout(app, "[data-settings]") : []), ...(await checkContrast(app, "[data-settings]"))]);
    }
  }
  if (focus) await report("Settings closed", await focusOnEscape(app, "Settings", "[data-sidebar-action=settings]"));
  else await escape(app);
  await app.waitFor(() => gone(app, "[data-settings]"), { message: "the settings closed" });
}

// Keys typed where the focus is.
async function typeKeys(app, text) {
  await app.use("main");
  const actions = [...text].flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]);
  await app.webdriver("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
}

// Red-letter text in a highlight is drawn in the page's red wherever that red reads on the
// highlight (4.5:1): the red is lost only where it would not read. Run in the page; the reds are
// those the window draws, compared through a canvas.
const redLetterScript = `
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 1;
  const paint = canvas.getContext("2d", { willReadFrequently: true });
  const rgb = (css) => { paint.clearRect(0, 0, 1, 1); paint.fillStyle = "#000"; paint.fillStyle = css; paint.fillRect(0, 0, 1, 1); return [...paint.getImageData(0, 0, 1, 1).data].slice(0, 3); };
  const luminance = ([r, g, b]) => {
    const lin = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  };
  const ratio = (a, b) => { const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
  const marks = [...document.querySelectorAll("[data-page-screen=Bible] [data-chapter-text] [data-red-letter] mark[data-highlight]")];
  const faults = marks.flatMap((mark) => {
    const red = rgb(getComputedStyle(mark.closest("[data-red-letter]")).color);
    const under = rgb(getComputedStyle(mark).backgroundColor);
    const drawn = rgb(getComputedStyle(mark).color);
    const reads = ratio(red, under);
    const kept = drawn.every((value, k) => Math.abs(value - red[k]) <= 3);
    return reads >= 4.5 && !kept ? ["red-letter text of verse " + mark.dataset.highlight + " drawn rgb(" + drawn + ") on rgb(" + under + "), where the page's red rgb(" + red + ") reads at " + reads.toFixed(2) + ":1"] : [];
  });
  return { measured: marks.length, faults };
`;

// The theme, chosen in the settings' gallery as a person would.
async function setTheme(app, value) {
  if ((await app.run("main", "return document.documentElement.dataset.theme")) === value) return;
  await app.click("main", "[data-sidebar-action=settings]");
  await app.waitFor(() => present(app, "[data-settings] [data-settings-section]"), { message: "the settings" });
  await app.click("main", "[data-settings] nav button:nth-child(1)");
  await app.waitFor(() => present(app, "[data-settings] input[name=theme]"), { message: "the theme gallery" });
  // The change is drawn still: a theme's view transition in a window drawn without compositing (as
  // under Xvfb) can end the page's web process.
  if (!(await app.run("main", "return document.querySelector(\"[data-setting-row='Reduce motion'] input\").checked"))) {
    await app.click("main", "[data-setting-row='Reduce motion'] input");
    await app.waitFor(() => app.run("main", "return document.documentElement.dataset.reducedMotion === 'true'"), { message: "motion reduced" });
  }
  await app.click("main", { xpath: `//*[@data-settings]//label[input[@name='theme' and @value='${value}']]` });
  await app.waitFor(async () => (await app.run("main", "return document.documentElement.dataset.theme")) === value, { message: `the ${value} theme` });
  await escape(app);
  await app.waitFor(() => gone(app, "[data-settings]"), { message: "the settings closed" });
}

async function setLanguage(app, language) {
  if ((await app.run("main", "return document.documentElement.lang")) === language) return;
  await app.click("main", "[data-sidebar-action=settings]");
  await app.waitFor(() => present(app, "[data-settings]"), { message: "the settings" });
  await app.click("main", `[data-settings] nav button:nth-child(6)`);
  await setValue(app, "[data-setting-row='Interface language'] select", language);
  await app.waitFor(async () => (await app.run("main", "return document.documentElement.lang")) === language, { message: `the interface in ${language}` });
  await escape(app);
  await app.waitFor(() => gone(app, "[data-settings]"), { message: "the settings closed" });
}

async function setSize(app, width, height) {
  await app.use("main");
  await app.webdriver("POST", "/window/rect", { x: 0, y: 0, width, height });
  await app.waitFor(async () => (await app.run("main", "return [innerWidth, innerHeight].join('x')")) === `${width}x${height}`, { message: `a ${width}×${height} window` });
}

describe("the layout of every screen", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
    await app.waitFor(async () => (await shownPage(app)) === "Home", { timeout: 20000, message: "the Home page" });
  });
  after(async () => app && (await app.stop()));

  const reporter = (app, where, tag, found) => async (screen, faults) => {
    if (faults.length === 0) return;
    const shot = await app.screenshot(`layout-${tag}-${screen.replace(/[^A-Za-z0-9]+/g, "-")}`, { settle: 500 });
    found.push(`${screen} (${where}; ${shot}):\n    ${faults.join("\n    ")}`);
  };

  for (const theme of sweptThemes) {
    // The first theme gets the whole check: layout, contrast and focus; the other contrast only.
    const whole = theme === sweptThemes[0];
    for (const language of languages) {
      for (const [width, height] of sizes) {
        test(`at ${width}×${height} in ${language === "en" ? "English" : "Amharic"}, ${theme} theme`, async () => {
          // A screen an earlier size left open goes first.
          if (await present(app, "#study-search-panel")) await overlays[0].close(app);
          await setTheme(app, theme);
          await setLanguage(app, language);
          await setSize(app, width, height);
          const where = `${width}×${height}, ${language}, ${theme}`;
          const found = [];
          const report = reporter(app, where, `${language}-${width}x${height}-${theme}`, found);
          const check = async (scope) => [...(whole ? await checkLayout(app, scope) : []), ...(await checkContrast(app, scope))];
          for (const [page, route] of pages) {
            await openPage(app, page, route);
            await settled(app);
            await report(page, await check(null));
          }
          for (const overlay of overlays) {
            const scope = await overlay.open(app);
            await settled(app);
            const faults = await check(scope);
            if (whole && overlay.opener) faults.push(...(await focusOnOpen(app, overlay.name, overlay.dialog)));
            if (whole && overlay.modal) faults.push(...(await focusStaysInside(app, overlay.name, overlay.dialog)));
            if (overlay.opener) {
              const closing = await focusOnEscape(app, overlay.name, overlay.opener, overlay.dialog);
              if (whole) faults.push(...closing);
            } else {
              await overlay.close(app);
              if (whole && overlay.focusAfterClose) {
                const back = await app.run("main", "return !!document.activeElement?.matches(arguments[0])", overlay.focusAfterClose);
                if (!back) faults.push(`after ${overlay.name} closed the focus is on ${await focused(app)}, not in ${overlay.focusAfterClose}`);
              }
            }
            await overlay.after?.(app);
            await report(overlay.name, faults);
          }
          await checkSettings(app, report, { layout: whole, focus: whole });
          assert.deepEqual(found, [], `layout faults:\n${found.join("\n")}`);
        });
      }
    }
  }

  // The chapter's verses 1 to 5 take the five built-in colours (the selection bar's swatches, in
  // order).
  async function highlightFiveVerses(app) {
    for (let k = 0; k < 5; k += 1) {
      const target = `(//*[@data-page-screen='Bible']//*[@data-verse-number-button])[${k + 1}]`;
      const number = await app.run("main", "return document.querySelectorAll('[data-page-screen=Bible] [data-verse-number-button]')[arguments[0]].dataset.verseNumberButton", k);
      await app.click("main", { xpath: target });
      await app.waitFor(() => present(app, "[data-selection-bar] [data-color]"), { message: "the selection bar" });
      await app.click("main", { xpath: `(//*[@data-selection-bar]//button[@data-color])[${k + 1}]` });
      await app.waitFor(() => present(app, `[data-page-screen=Bible] mark[data-highlight='${number}']`), { message: `highlight ${k + 1}` });
      if (await present(app, "[data-selection-bar]")) await escape(app);
      await app.waitFor(() => gone(app, "[data-selection-bar]"), { message: "the selection emptied" });
    }
  }

  // A Bible whose words of Jesus are marked, imported from "Add a Bible" as a person would: KJV
  // John 3:10–14 (verse 10 opens with the narrator's words), each verse in its own paragraph.
  async function importRedLetterJohn(app) {
    const folder = mkdtempSync(join(tmpdir(), "eluvora-e2e-red-letter-"));
    try {
      const file = join(folder, "JHN.usx");
      const wj = (text) => `<char style="wj">${text}</char>`;
      const verses = [
        ["10", "Jesus answered and said unto him, " + wj("Art thou a master of Israel, and knowest not these things?")],
        ["11", wj("Verily, verily, I say unto thee, We speak that we do know, and testify that we have seen; and ye receive not our witness.")],
        ["12", wj("If I have told you earthly things, and ye believe not, how shall ye believe, if I tell you of heavenly things?")],
        ["13", wj("And no man hath ascended up to heaven, but he that came down from heaven, even the Son of man which is in heaven.")],
        ["14", wj("And as Moses lifted up the serpent in the wilderness, even so must the Son of man be lifted up:")],
      ];
      writeFileSync(file, '<?xml version="1.0" encoding="utf-8"?><usx version="3.0"><book code="JHN" style="id">John</book><chapter number="3" style="c"/>' +
        verses.map(([number, text]) => `<para style="p"><verse number="${number}" style="v"/>${text}</para>`).join("") + "</usx>");
      await openPage(app, "Catalog", "/catalog");
      await app.click("main", "section[aria-labelledby='catalog-title'] header button");
      // Pages once shown stay mounted behind the current one: the fields are the dialog's own.
      await app.waitFor(() => present(app, "[role=dialog] input[type=file]"), { message: "the import dialog" });
      await app.use("main");
      const input = async (css) => Object.values(await app.webdriver("POST", "/element", { using: "css selector", value: css }))[0];
      await app.webdriver("POST", `/element/${await input("[role=dialog] input[type=file]")}/value`, { text: file });
      await app.waitFor(() => app.run("main", "return document.body.textContent.includes('1 book file selected')"), { message: "the chosen file" });
      await app.webdriver("POST", `/element/${await input("[role=dialog] input[placeholder='Berean Standard Bible']")}/value`, { text: "Red Letter John" });
      await app.webdriver("POST", `/element/${await input("[role=dialog] input[placeholder='BSB']")}/value`, { text: "RLJ" });
      await app.click("main", "[role=dialog] button[type=submit]");
      await app.waitFor(() => app.run("main", "return document.querySelectorAll('[data-page-screen=Bible] [data-chapter-text] [data-red-letter]').length >= 5"), { timeout: 30000, message: "the red-letter chapter" });
      await settled(app);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }

  // Every theme: the chapter with a verse in each highlight colour and the find marks, a chapter
  // of red-letter verses in each highlight colour, and the Highlights page listing them.
  test("the Bible and Highlights pages in every theme, with every highlight colour", async () => {
    await setSize(app, 800, 600);
    await setLanguage(app, "en");
    await setTheme(app, "light");
    await openPage(app, "Bible", "/bible");
    await settled(app);
    const library = await shownTranslation(app);
    await highlightFiveVerses(app);
    await importRedLetterJohn(app);
    await highlightFiveVerses(app);
    assert.ok(await chooseTranslation(app, library), `${library} is offered again`);
    const found = [];
    const report = reporter(app, "800×600, en", "en-800x600-themes", found);
    for (const theme of allThemes) {
      await setTheme(app, theme);
      await openPage(app, "Bible", "/bible");
      await keys(app, KEYS.Control, "f");
      await app.waitFor(() => present(app, "[data-find-bar] input"), { message: "the find bar" });
      await setValue(app, "[data-find-bar] input", "the");
      await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-chapter-text] [data-find-match]')"), { message: "find marks" });
      await settled(app);
      await report(`Bible, ${theme}`, await checkContrast(app, "[data-page-screen=Bible]"));
      await keys(app, KEYS.Escape);
      await chooseTranslation(app, "RLJ");
      await app.waitFor(() => app.run("main", "return new Set([...document.querySelectorAll('[data-page-screen=Bible] [data-highlight]')].map((mark) => mark.dataset.highlight)).size === 5 && document.querySelector('[data-page-screen=Bible] [data-chapter-text]').textContent.includes('master of Israel')"), { message: "the red-letter chapter" });
      await settled(app);
      const { measured, faults } = await app.run("main", redLetterScript);
      assert.equal(measured, 5, `the red-letter text of the five highlighted verses, ${theme}`);
      if (theme === "dark" || theme === "zen-light") await app.screenshot(`layout-red-letter-highlights-${theme}`);
      await report(`Bible in red letter, ${theme}`, [...(await checkContrast(app, "[data-page-screen=Bible]")), ...faults]);
      assert.ok(await chooseTranslation(app, library), `${library} is offered again`);
      await openPage(app, "Highlights", "/highlights");
      await app.waitFor(() => app.run("main", "return document.querySelectorAll('[data-highlight-entry]').length >= 10"), { timeout: 20000, message: "the highlights listed" });
      await settled(app);
      await report(`Highlights, ${theme}`, await checkContrast(app));
    }
    await setTheme(app, sweptThemes[0]);
    assert.deepEqual(found, [], `contrast faults:\n${found.join("\n")}`);
  });

  for (const language of languages) {
    // Below 768 px the bottom navigation takes the sidebar's place, and the Storage drawer opens
    // from its "More".
    test(`below 768 px in ${language === "en" ? "English" : "Amharic"}: a verse selected, and the Storage drawer`, async () => {
      // The language is set from the sidebar, which a wide window shows.
      await setSize(app, 800, 600);
      await setLanguage(app, language);
      await setSize(app, 760, 600);
      const where = `760×600, ${language}`;
      const found = [];
      const report = reporter(app, where, `${language}-760x600`, found);
      const selected = overlays.find((overlay) => overlay.name === "Bible with a verse selected");
      const scope = await selected.open(app);
      await settled(app);
      await report(selected.name, [...(await checkLayout(app, scope)), ...(await checkContrast(app, scope))]);
      await selected.close(app);
      await app.click("main", "[data-bottom-bar] button:last-child");
      await app.click("main", "[data-more-action=storage]");
      await app.waitFor(() => present(app, "[data-storage-drawer] [data-storage-usage]"), { timeout: 20000, message: "the Storage drawer" });
      await settled(app);
      await report("Storage", [...(await checkLayout(app)), ...(await checkContrast(app)), ...(await focusOnOpen(app, "Storage"))]);
      await escape(app);
      await app.waitFor(() => gone(app, "[data-storage-drawer]"), { message: "the Storage drawer closed" });
      await setSize(app, 800, 600);
      assert.deepEqual(found, [], `layout faults:\n${found.join("\n")}`);
    });
  }
});
