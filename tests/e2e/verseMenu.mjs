// The reader's verse context menu, opened on a verse of the shown chapter, and one of its items.

/** Opens the verse menu as a right click on the verse does: the harness's hit-tested press with
 * the second button, at the verse's centre, where the menu then opens (never under a pointer
 * left where an earlier press was, which would open the submenu it rests on). */
export async function openVerseMenu(app, verse) {
  await app.contextClick("main", verse);
}

export async function verseMenu(app, item, verse = "[data-chapter-text] [data-verse='16']") {
  await app.waitFor(async () => app.run("main", "return !!document.querySelector(arguments[0])", verse), { timeout: 30000, message: `the verse ${verse}` });
  await openVerseMenu(app, verse);
  await app.waitFor(async () => app.run("main", "return [...document.querySelectorAll('[role=menuitem]')].some((i) => i.textContent === arguments[0])", item), { message: `menu item ${item}` });
  await app.click("main", { css: "[role=menuitem]", text: item });
}
