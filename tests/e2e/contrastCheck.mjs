// The contrast check of one screen as it stands in the main window: the text of every visible
// control, error box and reading text (the chapter, and highlighted verses wherever shown) must stand out from what is drawn behind it by at least
// 4.5:1 (3:1 for large text: 24 px, or 18.66 px and bold).
//
//   const faults = await checkContrast(app);                    // [] when every text is readable
//   const faults = await checkContrast(app, "[data-settings]");  // only inside that element
//
// "Behind it" is the stack of boxes the window draws at the text's place (elementsFromPoint), each
// one's background colour laid over the ones below with its alpha and the opacity it is drawn with,
// the find marks drawn under the text (laid over the background of the element that holds their
// layer, below everything inside it) and the CSS highlight ranges that cover the text. Colours are read through a canvas,
// so every form the computed style gives (rgb, color-mix, oklab, color(srgb)) is measured alike.
// The whole screen is measured in one page script.

const script = `
  const [scopeCss] = arguments;
  const modal = () => {
    const open = [...document.querySelectorAll("[role=dialog], [role=alertdialog]")].filter((node) => node.getClientRects().length > 0 && getComputedStyle(node).visibility === "visible");
    return open[open.length - 1] ?? null;
  };
  const scopes = scopeCss ? [...document.querySelectorAll(scopeCss)] : [modal() ?? document.body];
  if (scopes.length === 0) return ["the element " + scopeCss + " is not shown"];

  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 1;
  const paint = canvas.getContext("2d", { willReadFrequently: true });
  const known = new Map();
  // A CSS colour as [r, g, b, a] in 0..255 and 0..1.
  const rgba = (css) => {
    if (known.has(css)) return known.get(css);
    paint.clearRect(0, 0, 1, 1);
    paint.fillStyle = "#000";
    paint.fillStyle = css;
    paint.fillRect(0, 0, 1, 1);
    const [r, g, b, a] = paint.getImageData(0, 0, 1, 1).data;
    const value = a === 0 ? [0, 0, 0, 0] : [r, g, b, a / 255];
    known.set(css, value);
    return value;
  };
  const over = (top, below) => {
    const a = top[3];
    return [0, 1, 2].map((k) => top[k] * a + below[k] * (1 - a)).concat(1);
  };
  const luminance = ([r, g, b]) => {
    const lin = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  };
  const ratio = (a, b) => { const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
  const hex = (c) => "#" + c.slice(0, 3).map((v) => Math.round(v).toString(16).padStart(2, "0")).join("");

  const style = (node) => getComputedStyle(node);
  // The opacity a box is drawn with: its own and every ancestor's.
  const opacityOf = (node) => { let o = 1; for (let at = node; at; at = at.parentElement) o *= parseFloat(style(at).opacity); return o; };
  const shown = (node) => {
    const box = node.getBoundingClientRect();
    if (box.width <= 2 || box.height <= 2) return false;
    const s = style(node);
    if (s.visibility !== "visible") return false;
    if (node.closest("[inert], [aria-hidden=true]")) return false;
    for (let at = node; at; at = at.parentElement) {
      const ss = style(at);
      if (ss.opacity === "0" || ss.clipPath.includes("inset(50%)") || ss.clip === "rect(0px, 0px, 0px, 0px)") return false;
    }
    return true;
  };
  // A control that is off (disabled) is exempt, as WCAG has it.
  const off = (node) => !!node.closest(":disabled, [aria-disabled=true]");

  const controlCss = [
    "button", "a[href]", "input:not([type=hidden])", "select", "textarea", "summary",
    "[role=button]", "[role=link]", "[role=tab]", "[role=menuitem]", "[role=menuitemcheckbox]", "[role=menuitemradio]",
    "[role=checkbox]", "[role=radio]", "[role=switch]", "[role=combobox]", "[role=option]",
  ].join(", ");
  // Reading text: the chapter's verses, and verse text marked in a highlight colour wherever it is
  // shown (the Highlights page, a study tab's verses).
  const textCss = controlCss + ", [role=alert], [data-chapter-text] [data-verse], mark";
  const holders = [...new Set(scopes.flatMap((scope) => [...scope.querySelectorAll(textCss)]))].filter((node) => shown(node) && !off(node));
  const holderSet = new Set(holders);

  // The find marks drawn as highlight ranges, with the colours their rules give.
  const highlightRanges = [];
  if (typeof CSS !== "undefined" && CSS.highlights && CSS.highlights.size > 0) {
    const rules = [...document.styleSheets].flatMap((sheet) => { try { return [...sheet.cssRules]; } catch { return []; } });
    for (const [name, highlight] of CSS.highlights) {
      const declared = rules.filter((rule) => rule.selectorText === "::highlight(" + name + ")").map((rule) => rule.style.backgroundColor).find(Boolean);
      if (!declared) continue;
      // The rule's colour may use the page's variables: resolve it on an element.
      const resolver = document.createElement("span");
      resolver.style.backgroundColor = declared;
      document.body.append(resolver);
      const colour = rgba(style(resolver).backgroundColor);
      resolver.remove();
      for (const range of highlight) highlightRanges.push({ range, colour });
    }
  }

  // The find marks drawn in a layer under the text (not hit by elementsFromPoint: they take no
  // pointer), each over the element that holds its layer. They scroll with the text, so each is
  // measured where it is when a text is.
  const layerMarks = [...document.querySelectorAll("[data-find-layer] > *")].map((mark) => ({ mark, host: mark.parentElement.parentElement, colour: rgba(style(mark).backgroundColor) }));

  const faults = [];
  const measured = new Set();
  const describe = (node) => {
    const tag = node.tagName.toLowerCase();
    const data = [...node.attributes].filter((a) => a.name.startsWith("data-")).slice(0, 1).map((a) => "[" + a.name + "]").join("");
    return tag + data;
  };

  // Text scrolled out of view is scrolled to, as a person would; the scroll positions are put
  // back at the end.
  const kept = [...document.querySelectorAll("*")].filter((node) => node.scrollHeight > node.clientHeight || node.scrollWidth > node.clientWidth).map((node) => [node, node.scrollLeft, node.scrollTop]);
  const drawnAt = (element, x, y) => x >= 0 && y >= 0 && x < innerWidth && y < innerHeight && document.elementsFromPoint(x, y).includes(element);
  // The place of a text's first letter, scrolled into view when it is not drawn where it lies.
  const place = (element, rectOf) => {
    let rect = rectOf();
    if (!rect) return null;
    let x = rect.left + Math.min(rect.width / 2, 4), y = rect.top + rect.height / 2;
    if (!drawnAt(element, x, y)) {
      element.scrollIntoView({ block: "center", inline: "nearest" });
      rect = rectOf();
      if (!rect) return null;
      x = rect.left + Math.min(rect.width / 2, 4);
      y = rect.top + rect.height / 2;
    }
    return { x, y };
  };

  // Measures one piece of text: its colour, drawn over what the window draws at (x, y).
  const measure = (element, x, y, text, marks) => {
    if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return;
    const stack = document.elementsFromPoint(x, y);
    const at = stack.indexOf(element);
    // Covered by something else (the layout check's hit test names that), or not drawn here.
    if (at < 0) return;
    let background = [255, 255, 255, 1];
    const under = layerMarks.filter(({ mark }) => { const rect = mark.getBoundingClientRect(); return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom; });
    for (let k = stack.length - 1; k >= at; k -= 1) {
      const box = stack[k];
      const s = style(box);
      // A picture or gradient behind the text cannot be told by one colour: leave that text alone.
      if (s.backgroundImage !== "none") return;
      const colour = rgba(s.backgroundColor);
      if (colour[3] > 0) background = over([colour[0], colour[1], colour[2], colour[3] * opacityOf(box)], background);
      for (const mark of under) if (mark.host === box && mark.colour[3] > 0) background = over(mark.colour, background);
    }
    for (const colour of marks) background = over(colour, background);
    const s = style(element);
    const fg = rgba(s.color);
    const drawn = over([fg[0], fg[1], fg[2], fg[3] * opacityOf(element)], background);
    const size = parseFloat(s.fontSize);
    const large = size >= 24 || (size >= 18.66 && parseInt(s.fontWeight, 10) >= 700);
    const needed = large ? 3 : 4.5;
    const value = ratio(drawn, background);
    if (value < needed - 0.005) {
      const key = describe(element) + text + hex(drawn) + hex(background);
      if (measured.has(key)) return;
      measured.add(key);
      faults.push("contrast " + value.toFixed(2) + ":1 (needs " + needed + "): " + describe(element) + " “" + text + "” " + hex(drawn) + " on " + hex(background));
    }
  };

  for (const holder of holders) {
    if (holder.matches("input, select, textarea")) {
      if (holder.matches("[type=range], [type=color], [type=checkbox], [type=radio], [type=file]")) continue;
      const value = holder.matches("select") ? holder.selectedOptions[0]?.textContent ?? "" : holder.value;
      if (!value.trim()) continue;
      const s = style(holder);
      const at = place(holder, () => {
        const r = holder.getBoundingClientRect();
        const left = r.left + parseFloat(s.borderLeftWidth) + parseFloat(s.paddingLeft);
        return { left, top: r.top, width: 4, height: r.height };
      });
      if (at) measure(holder, at.x, at.y, value.trim().slice(0, 30), []);
      continue;
    }
    // Each text of the holder, where its first letter is drawn.
    const walker = document.createTreeWalker(holder, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const start = node.textContent.search(/\\S/);
      if (start < 0) continue;
      const parent = node.parentElement;
      if (!parent || parent.closest("svg")) continue;
      // A text inside another holder within this one is that holder's to measure.
      if (parent.closest(textCss) !== holder && holderSet.has(parent.closest(textCss))) continue;
      if (!shown(parent)) continue;
      const range = document.createRange();
      range.setStart(node, start);
      range.setEnd(node, start + 1);
      const at = place(parent, () => { const rect = range.getClientRects()[0]; return rect && rect.width >= 1 ? rect : null; });
      if (!at) continue;
      const { x, y } = at;
      const marks = highlightRanges
        .filter(({ range: mark }) => mark.intersectsNode(node) && [...mark.getClientRects()].some((m) => x >= m.left && x <= m.right && y >= m.top && y <= m.bottom))
        .map(({ colour }) => colour);
      measure(parent, x, y, node.textContent.trim().slice(0, 30), marks);
    }
  }
  for (const [node, left, top] of kept) { node.scrollLeft = left; node.scrollTop = top; }
  return faults;
`;

export async function checkContrast(app, scopeCss = null) {
  await app.use("main");
  return app.run("main", script, scopeCss);
}
