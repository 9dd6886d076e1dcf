// The page header's passage selectors as a person uses them: the "Bible versions" dialog and the
// "Choose book and chapter" dialog with its Book and Chapter tabs.

const picker = "[data-header-picker]";

async function waitForPicker(app, kind) {
  await app.waitFor(() => app.run("main", "return document.querySelector(arguments[0])?.dataset.headerPicker ?? ''", picker).then((shown) => shown === kind), { message: `the ${kind} dialog` });
}

async function waitClosed(app) {
  await app.waitFor(async () => !(await app.run("main", "return !!document.querySelector(arguments[0])", picker)), { message: "the passage dialog closed" });
}

/** The abbreviation the translation button shows. */
export const shownTranslation = (app) => app.run("main", "return document.querySelector('[data-translation-button]')?.textContent ?? null");

/** Opens the translation with this abbreviation from "Bible versions"; false when it is not offered. */
export async function chooseTranslation(app, abbreviation) {
  await app.click("main", "[data-translation-button]");
  await waitForPicker(app, "versions");
  const id = await app.run(
    "main",
    "return [...document.querySelectorAll('[data-header-picker] [data-translation]')].find((row) => row.firstElementChild.textContent === arguments[0])?.dataset.translation ?? null",
    abbreviation,
  );
  if (!id) return false;
  await app.click("main", `${picker} [data-translation='${id}']`);
  await waitClosed(app);
  return true;
}

/** Opens a chapter of the shown book from the Chapter tab. */
export async function chooseChapter(app, chapter) {
  await app.click("main", "[data-passage-button]");
  await waitForPicker(app, "passage");
  await app.click("main", `${picker} [data-tab=chapter]`);
  await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0])", `${picker} [data-chapter='${chapter}']`), { message: `chapter ${chapter}` });
  await app.click("main", `${picker} [data-chapter='${chapter}']`);
  await waitClosed(app);
}

/** Types a book's name in "Search books", picks the book and then the chapter; answers the books
 * the search listed. */
export async function choosePassage(app, { search, bookCode, chapter }) {
  await app.click("main", "[data-passage-button]");
  await waitForPicker(app, "passage");
  await app.use("main");
  const found = await app.webdriver("POST", "/element", { using: "css selector", value: `${picker} input[aria-label='Search books']` });
  await app.webdriver("POST", `/element/${Object.values(found)[0]}/value`, { text: search });
  const row = `${picker} [data-book='${bookCode}']`;
  await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0])", row), { message: `${bookCode} in the book list` });
  const listed = await app.run("main", "return [...document.querySelectorAll('[data-header-picker] [data-book]')].map((button) => button.dataset.book)");
  await app.click("main", row);
  const button = `${picker} [data-chapter='${chapter}']`;
  await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0])", button), { message: `chapter ${chapter}` });
  await app.click("main", button);
  await waitClosed(app);
  return listed;
}
