// The in-page side of bench/first_open.mjs and its diagnoses: one opening of a surface, real or
// its floor, timed on the page's clock, and the CPU time the program spends meanwhile.
import { readdirSync, readFileSync } from "node:fs";

// Runs in the page: resolves with the time from the press until the surface is drawn and a frame
// has been painted after it (a rendering frame, then a task after it), and the surface's HTML.
// A style sheet given as css (a diagnosis's variant) is put into the page and painted first, and
// taken out after the measure. "floor" puts the HTML given in at once: a dialog at the end of the
// body, a page in the page host in place of Home.
export const measureInPage = `
  const [kind, count, kept, css, finish] = arguments;
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const screen = (page) => document.querySelector('[data-page-screen="' + page + '"]');
  const shownPage = (page) => screen(page) && !screen(page).classList.contains("invisible") ? screen(page) : null;
  const surfaces = {
    settings: {
      press: () => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Settings" && !b.closest("[data-settings]")).click(),
      drawn: () => document.querySelector("[data-settings] [data-setting-row]"),
      root: () => document.querySelector("[data-settings]"),
    },
    palette: {
      press: () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "k", code: "KeyK", ctrlKey: true, bubbles: true })),
      drawn: () => document.querySelector('input[aria-label="Search study and commands"]') && document.querySelector("[data-palette-status]"),
      // The palette's backdrop with everything drawn on it.
      root: () => document.querySelector("[data-palette-status]")?.parentElement?.parentElement?.parentElement,
      // The copy is drawn as the palette looks once its appearance has run: opaque, at full size.
      finalLook: (copy) => {
        const box = copy.querySelector("[data-palette-status]").parentElement.parentElement;
        box.style.opacity = "1";
        box.style.transform = "none";
      },
    },
    catalog: {
      page: "Catalog",
      press: () => { location.hash = "#/catalog"; },
      // The installed editions are checked once the page has shown its check and then its count:
      // the count alone is also there before the check begins.
      drawn: () => {
        const page = shownPage("Catalog");
        return checked && page && page.querySelector('ul[aria-label="Browse Bibles"] > li') && /^\\d+ translations?/.test(page.querySelector("[aria-live=polite]")?.textContent ?? "");
      },
      root: () => screen("Catalog"),
    },
    highlights: {
      page: "Highlights",
      press: () => { location.hash = "#/highlights"; },
      drawn: () => {
        const page = shownPage("Highlights");
        return page && page.querySelector("[data-highlights-count]")?.textContent?.startsWith(count + " saved verse") && page.querySelector("[data-highlight-entry]");
      },
      root: () => screen("Highlights"),
    },
  };
  let checked = false;
  const checking = new MutationObserver(() => {
    if (screen("Catalog")?.querySelector("[aria-live=polite]")?.textContent === "Checking your installed editions…") checked = true;
  });
  const [name, mode] = kind.split(":");
  const surface = surfaces[name];
  (async () => {
    let variant = null;
    if (css) {
      variant = document.createElement("style");
      variant.textContent = css;
      document.head.append(variant);
      await painted();
    }
    await painted();
    const home = screen("Home");
    const start = performance.now();
    let copy = null;
    if (mode === "floor") {
      copy = document.createElement("div");
      copy.setAttribute("data-bench-copy", "");
      copy.innerHTML = kept;
      if (surface.page) {
        copy = copy.firstElementChild;
        copy.setAttribute("data-bench-copy", "");
        copy.removeAttribute("data-page-screen");
        home.classList.add("invisible", "absolute", "inset-0");
        home.parentElement.append(copy);
      } else document.body.append(copy);
      surface.finalLook?.(copy);
    } else {
      checking.observe(document.body, { childList: true, subtree: true, characterData: true });
      // The surface counts as drawn in the microtask after the change that completes it, so that
      // the frame painted next is the first one that shows it, as for the floor: a poll by
      // timers alone can run only after that frame and count the one after it.
      const drawn = new Promise((resolve) => {
        const check = () => {
          if (!surface.drawn()) return false;
          watching.disconnect();
          resolve();
          return true;
        };
        const watching = new MutationObserver(check);
        watching.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
        surface.press();
        if (!check()) (async () => { while (!check()) await new Promise((again) => setTimeout(again, 0)); })();
      });
      await drawn;
      checking.disconnect();
    }
    await painted();
    const elapsed = performance.now() - start;
    const html = mode === "floor" ? null : surface.root().outerHTML;
    // What puts the page back as it was runs in a call of its own (teardownInPage), so that the
    // CPU time taken around this call is the opening's.
    window.__firstOpenTeardown = async () => {
      if (mode === "floor") {
        copy.remove();
        if (surface.page) home.classList.remove("invisible", "absolute", "inset-0");
      } else if (surface.page) {
        location.hash = "#/home";
        while (!shownPage("Home")) await new Promise((resolve) => setTimeout(resolve, 16));
      } else {
        document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
        document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
        while (surface.root()) await new Promise((resolve) => setTimeout(resolve, 16));
      }
      variant?.remove();
      await painted();
    };
    finish([elapsed, html]);
  })();
`;

// Runs in the page after measureInPage: puts the page back as it was before the opening.
export const teardownInPage = `
  const finish = arguments[0];
  window.__firstOpenTeardown().then(() => finish(null));
`;

// The CPU time, in milliseconds, that the program's processes (every process with the program's
// home, the web processes among them) and the screen server started by this process have used
// so far: the sum over their threads of the time on a processor (/proc/<pid>/task/<tid>/schedstat,
// in nanoseconds). A machine's load inflates it far less than the time on the clock.
export function programCpuMs(home) {
  let total = 0;
  for (const pid of readdirSync("/proc")) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      const ours = readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").includes(`HOME=${home}`);
      const screen = !ours && readFileSync(`/proc/${pid}/comm`, "latin1").trim() === "Xvfb" && readFileSync(`/proc/${pid}/stat`, "latin1").split(") ")[1].split(" ")[1] === String(process.pid);
      if (!ours && !screen) continue;
      for (const task of readdirSync(`/proc/${pid}/task`)) total += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, "latin1").split(" ")[0]);
    } catch {
      // A process or thread that ended meanwhile.
    }
  }
  return total / 1e6;
}
