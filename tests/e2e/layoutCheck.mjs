// The layout check of one screen as it stands in the main window: every visible control can be
// reached (inside the window once its scroll areas are scrolled to it) and is what a press at its
// middle and across its box lands on; no two controls (or a control and a heading) overlap; no box
// spills its content sideways or cuts its text off; and, where a chapter is shown, its verse
// numbers stay on the line of their verse's first word, its find marks within their lines and its
// column wide enough to read.
//
//   const faults = await checkLayout(app);          // [] when the screen is laid out well
//   const faults = await checkLayout(app, "[data-settings]");   // only inside that element
//   const faults = await checkLayout(app, "[data-selection-bar], nav");   // inside each element it names
//
// Each fault is one line naming the element(s) it concerns.

// Runs in the page. The scope is the elements the CSS names (each must be shown), else the topmost
// open modal dialog, else the whole page.
const script = `
  const [scopeCss, done] = arguments;
  // A drawn frame, then a task: what the page does in answer to a scroll (a floating box lifted
  // clear of what scrolled under it, in the frame that measures it) is in by then. The time-out only keeps a window that draws no frames from stalling the check: on a
  // loaded machine a frame can take longer than a short one, which would look at the page too early.
  const frame = () => new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, 2000);
  });
  const controlCss = [
    "button", "a[href]", "input:not([type=hidden])", "select", "textarea", "summary", "[contenteditable=true]",
    "[role=button]", "[role=link]", "[role=tab]", "[role=menuitem]", "[role=menuitemcheckbox]", "[role=menuitemradio]",
    "[role=checkbox]", "[role=radio]", "[role=switch]", "[role=combobox]", "[role=slider]", "[role=option]",
  ].join(", ");
  const describe = (node) => {
    if (!node) return "nothing";
    const tag = node.tagName.toLowerCase();
    const name = node.getAttribute("aria-label") || (node.textContent || "").replace(/\\s+/g, " ").trim().slice(0, 40) ||
      node.getAttribute("placeholder") || node.getAttribute("title") || "";
    const data = [...node.attributes].filter((a) => a.name.startsWith("data-")).slice(0, 1).map((a) => "[" + a.name + "]").join("");
    return tag + data + (name ? " “" + name + "”" : "");
  };
  const modal = () => {
    const open = [...document.querySelectorAll("[role=dialog], [role=alertdialog]")].filter((node) => node.getClientRects().length > 0 && getComputedStyle(node).visibility === "visible");
    return open[open.length - 1] ?? null;
  };
  const scopes = scopeCss ? [...document.querySelectorAll(scopeCss)] : [modal() ?? document.body];
  if (scopes.length === 0) return done(["the element " + scopeCss + " is not shown"]);
  const inScope = (css) => [...new Set(scopes.flatMap((scope) => [...scope.querySelectorAll(css)]))];

  const style = (node) => getComputedStyle(node);
  const clips = (node) => { const s = style(node); return s.overflowX !== "visible" || s.overflowY !== "visible"; };
  const scrolls = (node) => { const s = style(node); return /auto|scroll/.test(s.overflowX + s.overflowY); };
  // A control a person can see: drawn, not hidden, not the one-pixel text kept for screen readers,
  // not in a page kept aside (inert) or hidden from the accessibility tree.
  const shown = (node) => {
    const box = node.getBoundingClientRect();
    if (box.width <= 2 || box.height <= 2) return false;
    const s = style(node);
    if (s.visibility !== "visible" || s.pointerEvents === "none") return false;
    if (node.closest("[inert], [aria-hidden=true]")) return false;
    const folded = node.closest("details:not([open])");
    if (folded && !folded.querySelector(":scope > summary")?.contains(node)) return false;
    for (let at = node; at; at = at.parentElement) {
      const ss = style(at);
      if (ss.opacity === "0" || ss.clipPath.includes("inset(50%)") || ss.clip === "rect(0px, 0px, 0px, 0px)") return false;
    }
    return true;
  };
  const controls = inScope(controlCss).filter(shown)
    .filter((node) => !(node.matches("input[type=file], input[type=checkbox], input[type=radio]") && node.closest("label") && node.getBoundingClientRect().width < 4));
  const headings = inScope("h1, h2, h3, h4, h5, h6").filter(shown);
  const faults = [];

  // The box of a node as far as its clipping ancestors and the window let it be seen, and the
  // ancestors that clip it.
  const clipChain = (node) => {
    const chain = [];
    for (let at = node.parentElement; at && at !== document.documentElement; at = at.parentElement) {
      if (clips(at)) chain.push(at);
      if (style(at).position === "fixed") break;
    }
    return chain;
  };
  const intersect = (a, b) => ({ left: Math.max(a.left, b.left), top: Math.max(a.top, b.top), right: Math.min(a.right, b.right), bottom: Math.min(a.bottom, b.bottom) });
  const inner = (node) => { const r = node.getBoundingClientRect(); return { left: r.left + node.clientLeft, top: r.top + node.clientTop, right: r.left + node.clientLeft + node.clientWidth, bottom: r.top + node.clientTop + node.clientHeight }; };
  const windowBox = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  const visibleBox = (node) => clipChain(node).reduce((box, at) => intersect(box, inner(at)), node.getBoundingClientRect());
  const seen = (node) => { const b = intersect(visibleBox(node), windowBox); return b.right - b.left > 1 && b.bottom - b.top > 1 ? b : null; };

  // Scroll positions are put back at the end.
  const scrollers = [...document.querySelectorAll("*")].filter((node) => node.scrollHeight > node.clientHeight || node.scrollWidth > node.clientWidth);
  const kept = scrollers.map((node) => [node, node.scrollLeft, node.scrollTop]);

  // Overlaps, as the screen stands now, as far as each box is seen (text scrolled away may not be
  // laid out yet: a long chapter lays out its far paragraphs only as they come near).
  const boxes = [...controls, ...headings].map((node) => ({ node, seen: seen(node) }));
  // A button laid over the end of its field (a combobox's toggle), where the field keeps its text clear of it.
  const adornment = (field, button, o) => {
    if (!field.matches("input, textarea") || field.parentElement !== button.parentElement || style(button).position !== "absolute") return false;
    const s = style(field);
    const r = field.getBoundingClientRect();
    const clearRight = parseFloat(s.paddingRight) + parseFloat(s.borderRightWidth);
    const clearLeft = parseFloat(s.paddingLeft) + parseFloat(s.borderLeftWidth);
    return o.left >= r.right - clearRight - 1 || o.right <= r.left + clearLeft + 1;
  };
  for (let i = 0; i < boxes.length; i += 1) {
    for (let j = i + 1; j < boxes.length; j += 1) {
      const a = boxes[i], b = boxes[j];
      if (a.node.contains(b.node) || b.node.contains(a.node)) continue;
      if (a.node.matches("h1, h2, h3, h4, h5, h6") && b.node.matches("h1, h2, h3, h4, h5, h6")) continue;
      const [p, q] = [a.seen, b.seen];
      if (!p || !q) continue;
      const o = intersect(p, q);
      if (o.right - o.left <= 2 || o.bottom - o.top <= 2) continue;
      if (adornment(a.node, b.node, o) || adornment(b.node, a.node, o)) continue;
      faults.push("overlap: " + describe(a.node) + " and " + describe(b.node));
    }
  }

  // Reach and hit: each control scrolled to when it is not whole in view, then pressed-at points
  // across its middle must land on it.
  const hitsAll = (node) => {
    const r = node.getBoundingClientRect();
    const points = [[0.5, 0.5], [0.2, 0.5], [0.8, 0.5], [0.5, 0.2], [0.5, 0.8]];
    for (const [fx, fy] of points) {
      const hit = document.elementFromPoint(r.left + r.width * fx, r.top + r.height * fy);
      if (!hit || (hit !== node && !node.contains(hit))) return hit ?? document.documentElement;
    }
    return null;
  };
  const whole = (node) => { const r = node.getBoundingClientRect(); const v = intersect(visibleBox(node), windowBox); return v.left <= r.left + 1 && v.top <= r.top + 1 && v.right >= r.right - 1 && v.bottom >= r.bottom - 1; };
  const unscrollable = (node) => clipChain(node).filter((at) => !scrolls(at));
  for (const node of controls) {
    if (!node.isConnected) continue;
    if (!whole(node) || hitsAll(node)) {
      const fixed = unscrollable(node).map((at) => [at, at.scrollLeft, at.scrollTop]);
      // Far text is laid out as it comes near, which can move the control after the scroll: scroll
      // again until it stays where it is, as a person would.
      const place = () => { const r = node.getBoundingClientRect(); return [r.left, r.top].map(Math.round).join(","); };
      for (let tries = 0; tries < 6; tries += 1) {
        node.scrollIntoView({ block: "center", inline: "nearest" });
        const before = place();
        await frame();
        await frame();
        if (place() === before) break;
      }
      // A box that does not scroll was moved to show the control: a person could not reach it.
      // (A pixel or two is a border's width, not a control cut off.)
      const moved = fixed.find(([at, left, top]) => Math.abs(at.scrollLeft - left) + Math.abs(at.scrollTop - top) > 2);
      const movedBy = moved && [moved[0], moved[0].scrollLeft, moved[0].scrollTop];
      for (const [at, left, top] of fixed) { at.scrollLeft = left; at.scrollTop = top; }
      if (moved) {
        const [at, left, top] = moved;
        faults.push("cut off: " + describe(node) + " lies " + Math.round(Math.abs(movedBy[1] - left) + Math.abs(movedBy[2] - top)) + " px outside " + describe(at) + ", which does not scroll");
        continue;
      }
      if (!whole(node)) { faults.push("out of reach: " + describe(node) + " is not whole in view when scrolled to"); continue; }
    }
    const under = hitsAll(node);
    if (under) faults.push("covered: " + describe(node) + " is under " + describe(under));
  }
  for (const [node, left, top] of kept) { node.scrollLeft = left; node.scrollTop = top; }
  await frame();

  // Spills: a box that does not scroll whose content is wider than it (the innermost such box), or
  // a control whose text does not fit its height.
  const textOf = (node) => [...node.childNodes].some((child) => child.nodeType === 3 && child.textContent.trim() !== "");
  const spilling = inScope("*").filter((node) => {
    if (!shown(node) || scrolls(node) || node instanceof SVGElement) return false;
    const s = style(node);
    if (s.display === "inline" || s.display === "contents") return false;
    if (node.matches("input, select, textarea, img, video, canvas, iframe, svg")) return false;
    return node.scrollWidth > node.clientWidth + 1 && node.clientWidth > 0;
  });
  for (const node of spilling) {
    if (spilling.some((other) => other !== node && node.contains(other))) continue;
    const cut = style(node).overflowX !== "visible";
    faults.push((cut ? "text cut off: " : "spills sideways: ") + describe(node) + " (" + node.scrollWidth + " px in " + node.clientWidth + " px)");
  }
  // A field squeezed narrower than a short text typed in it shows that text cut.
  for (const node of controls) {
    if (!node.matches("input[type=search], input[type=text], input:not([type])") || !node.value || node.value.length > 24) continue;
    if (node.scrollWidth > node.clientWidth + 1) faults.push("text cut off: " + describe(node) + " shows “" + node.value + "” in " + node.clientWidth + " px of " + node.scrollWidth + " px");
  }
  for (const node of controls) {
    if (node.matches("input, select, textarea") || scrolls(node) || !textOf(node) && !node.querySelector("span")) continue;
    if (node.scrollHeight > node.clientHeight + 2 && node.clientHeight > 0 && style(node).overflowY !== "visible") faults.push("text cut off below: " + describe(node));
  }

  // The chapter text.
  for (const text of inScope("[data-chapter-text]")) {
    if (!shown(text) || !seen(text)) continue;
    const em = parseFloat(style(text).fontSize);
    if (text.clientWidth < em * 18) faults.push("narrow chapter: " + Math.round(text.clientWidth / em) + " em a line");
    for (const number of text.querySelectorAll("[data-verse-number]")) {
      if (!shown(number)) continue;
      // The first letter after the number.
      const walker = document.createTreeWalker(text, NodeFilter.SHOW_TEXT);
      walker.currentNode = number.lastChild ?? number;
      let next = walker.nextNode();
      while (next && (number.contains(next) || next.textContent.trim() === "")) next = walker.nextNode();
      if (!next) continue;
      const offset = next.textContent.search(/\\S/);
      const range = document.createRange();
      range.setStart(next, offset);
      range.setEnd(next, offset + 1);
      const letter = range.getClientRects()[0];
      const box = number.getBoundingClientRect();
      if (letter && (letter.top >= box.bottom || letter.bottom <= box.top)) faults.push("verse number " + number.dataset.verseNumber + " ends a line apart from its verse");
    }
    // Find matches are marks in the text or in the layer under it, or highlight ranges.
    const ranges = typeof CSS !== "undefined" && CSS.highlights ? [...CSS.highlights.values()].flatMap((highlight) => [...highlight]) : [];
    const pieces = [
      ...[...text.querySelectorAll("mark")].map((mark) => ({ what: describe(mark), parent: mark.parentElement, rects: [...mark.getClientRects()] })),
      ...[...text.querySelectorAll("[data-find-layer] > *")].map((mark) => ({ what: "the find mark of match " + mark.dataset.findMatch, parent: text, rects: [mark.getBoundingClientRect()] })),
      ...ranges.filter((range) => text.contains(range.startContainer)).map((range) => ({ what: "the match “" + range.toString() + "”", parent: range.startContainer.parentElement, rects: [...range.getClientRects()] })),
    ];
    for (const { what, parent, rects } of pieces) {
      const line = parseFloat(style(parent).lineHeight);
      if (!line) continue;
      const tall = rects.find((rect) => rect.height > line + 1);
      if (tall) faults.push("mark taller than its line: " + what + " (" + Math.round(tall.height) + " px in " + Math.round(line) + " px lines)");
    }
  }
  done([...new Set(faults)]);
`;

export async function checkLayout(app, scopeCss = null) {
  await app.use("main");
  await app.webdriver("POST", "/timeouts", { script: 300000 });
  return app.runAsync("main", `(async () => { ${script} })()`, scopeCss);
}
