// What styling and laying out the study search panel's rows costs in the real program, and what
// each possible cause adds to it (run by hand, not a test):
//   node bench/search_panel_style.mjs [rounds]
// The reader showing Genesis 1 (31 verses), the panel opened beside it by a hit-tested press of
// Search and "love" searched (30 rows); then, forced
// and timed in the page (median of the rounds, whole milliseconds as WebKit gives them):
//   rows    the panel's 30 rows put in the page again (a copy of the list, the old one hidden)
//   append  an empty box appended to the result list
//   body    an empty fixed box appended to the page's body
// first as built, then with one possible cause taken out after another: any rule that reaches every
// element's ::before or ::after, pdf.js's viewer styles, the main area (the reader, hidden), the
// matched-word marks, the rows' SVG icons, the rows' lang and dir attributes. ELUVORA_BINARY selects the program.
import { startApp } from "../tests/e2e/harness.mjs";

const rounds = Number(process.argv[2] ?? 11);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const FIELD = "#study-search-panel input[aria-label='Search study library']";

const TIME = `const [kind, rounds] = arguments;
  const list = document.querySelector("#study-search-panel .overflow-y-auto");
  const times = [];
  for (let round = 0; round < rounds; round += 1) {
    let undo;
    if (kind === "rows") {
      const old = list.firstElementChild;
      const copy = old.cloneNode(true);
      old.style.display = "none";
      list.appendChild(copy);
      undo = () => { copy.remove(); old.style.display = ""; };
    } else {
      const box = document.createElement("div");
      if (kind === "body") box.style.cssText = "position:fixed;top:0;left:0;width:1px;height:1px";
      (kind === "body" ? document.body : list).appendChild(box);
      undo = () => box.remove();
    }
    const start = performance.now();
    void document.body.offsetHeight;
    times.push(performance.now() - start);
    undo();
    void document.body.offsetHeight;
  }
  times.sort((a, b) => a - b);
  return times[times.length >> 1];`;

// Each possible cause taken out; answers what it took out (0: not in this build's page).
const CAUSES = {
  "every element's ::before/::after": `let count = 0;
    const walk = (rules) => { for (const rule of rules) { if (rule.cssRules) walk(rule.cssRules);
      if (rule.selectorText) { const kept = rule.selectorText.split(",").map((part) => part.trim()).filter((part) => !/^\\*?::?(before|after)$/.test(part));
        if (kept.length < rule.selectorText.split(",").length) { count += 1; rule.selectorText = kept.join(", ") || ":not(*)"; } } } };
    for (const sheet of document.styleSheets) { try { walk(sheet.cssRules); } catch {} }
    return count;`,
  "pdf.js viewer styles": `let count = 0;
    for (const sheet of document.styleSheets) { let rules; try { rules = sheet.cssRules; } catch { continue; }
      if ([...rules].some((rule) => /\\.textLayer\\b/.test(rule.selectorText ?? ""))) { sheet.disabled = true; count += rules.length; } }
    return count;`,
  "the main area": `const main = document.querySelector("main"); main.style.display = "none"; return main.getElementsByTagName("*").length;`,
  "marks": `const marks = document.querySelectorAll("#study-search-panel mark"); marks.forEach((mark) => mark.replaceWith(mark.textContent)); return marks.length;`,
  "SVG icons": `const icons = document.querySelectorAll("#study-search-panel li svg"); icons.forEach((icon) => icon.remove()); return icons.length;`,
  "lang and dir": `const nodes = document.querySelectorAll("#study-search-panel li [lang]"); nodes.forEach((node) => { node.removeAttribute("lang"); node.removeAttribute("dir"); }); return nodes.length;`,
};

const app = await startApp({ env: { WEBKIT_DISABLE_COMPOSITING_MODE: "1" } });
try {
  await app.waitForMain();
  await app.waitFor(async () => (await app.invoke("main", "get_library")).value?.translations?.length > 0, { timeout: 90000, message: "the built-in Bibles" });
  // The shell preloads its screens' code once the start is over: wait for it, as a user would.
  await sleep(3000);
  await app.run("main", `location.hash = "#/bible"`);
  await app.waitFor(() => app.run("main", `return document.querySelectorAll("main [data-verse]").length > 10`), { timeout: 20000, message: "the chapter" });
  await app.click("main", "button[aria-label=Search]");
  await app.waitFor(() => app.run("main", `return !!document.querySelector(arguments[0])`, FIELD), { message: "the search panel" });
  await app.run("main", `const input = document.querySelector(arguments[0]);
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, "love");
    input.dispatchEvent(new Event("input", { bubbles: true }));`, FIELD);
  await app.waitFor(() => app.run("main", `return document.querySelectorAll("#study-search-panel [data-search-result]").length === 30`), { timeout: 20000, message: "30 rows" });
  await sleep(500);
  const measure = async () => {
    const out = [];
    for (const kind of ["rows", "append", "body"]) out.push(String(Math.round(await app.run("main", TIME, kind, rounds))).padStart(7));
    return out.join(" ");
  };
  console.log(`Study search panel, 30 rows of "love", ${rounds} rounds (median ms of a forced style and layout)`);
  console.log(`${"".padEnd(44)} ${"rows".padStart(7)} ${"append".padStart(7)} ${"body".padStart(7)}`);
  await measure();
  console.log(`${"as built".padEnd(44)} ${await measure()}`);
  for (const [name, script] of Object.entries(CAUSES)) {
    const taken = await app.run("main", script);
    console.log(`${`and without ${name} (${taken})`.padEnd(44)} ${await measure()}`);
  }
} finally {
  await app.stop();
}
