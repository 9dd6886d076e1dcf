// The reader's verse context menu, opened on a verse of the shown chapter, and one of its items.

/** Opens the verse menu as a right click on the verse does. The pointer is moved onto the verse
 * first, as a person's would be, so the menu opens at the pointer and never under a pointer left
 * where an earlier press was (which would open the submenu it rests on). */
export async function openVerseMenu(app, verse) {
  const [x, y] = await app.run(
    "main",
    `const verse = document.querySelector(arguments[0]);
     verse.scrollIntoView({ block: "center" });
     const box = verse.getBoundingClientRect();
     return [Math.round(box.left + 20), Math.round(box.top + 5)];`,
    verse,
  );
  await app.movePointer("main", x, y);
  await app.run(
    "main",
    `const [selector, x, y] = arguments;
     document.querySelector(selector).dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 2 }));`,
    verse,
    x,
    y,
  );
}

export async function verseMenu(app, item, verse = "[data-chapter-text] [data-verse='16']") {
  await app.waitFor(async () => app.run("main", "return !!document.querySelector(arguments[0])", verse), { timeout: 30000, message: `the verse ${verse}` });
  await openVerseMenu(app, verse);
  await app.waitFor(async () => app.run("main", "return [...document.querySelectorAll('[role=menuitem]')].some((i) => i.textContent === arguments[0])", item), { message: `menu item ${item}` });
  await app.click("main", { css: "[role=menuitem]", text: item });
}
