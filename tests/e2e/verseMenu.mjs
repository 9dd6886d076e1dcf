// The reader's verse context menu, opened on a verse of the shown chapter, and one of its items.

/** Opens the verse menu as a right click on the verse does. */
export async function openVerseMenu(app, verse) {
  await app.run(
    "main",
    `const verse = document.querySelector(arguments[0]);
     verse.scrollIntoView({ block: "center" });
     const box = verse.getBoundingClientRect();
     verse.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: box.left + 20, clientY: box.top + 5, button: 2 }));`,
    verse,
  );
}

export async function verseMenu(app, item, verse = "[data-chapter-text] [data-verse='16']") {
  await app.waitFor(async () => app.run("main", "return !!document.querySelector(arguments[0])", verse), { timeout: 30000, message: `the verse ${verse}` });
  await openVerseMenu(app, verse);
  await app.waitFor(async () => app.run("main", "return [...document.querySelectorAll('[role=menuitem]')].some((i) => i.textContent === arguments[0])", item), { message: `menu item ${item}` });
  await app.click("main", { css: "[role=menuitem]", text: item });
}
