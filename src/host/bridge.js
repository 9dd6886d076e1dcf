/**
 * The Eluvora page bridge. The host injects this script into the top frame of every
 * application page (eluvora://localhost/...) before any page script runs; subframes and
 * outside pages never get it, and the host refuses every message that does not carry this
 * page's secret token. `window.eluvora` being present is the interface's `isNative` flag.
 *
 * window.eluvora (frozen):
 *   label                                  this window's label: "main", "splash", "note-editor-7"
 *   invoke(command, args = {}) → Promise   runs one application command; resolves with its JSON
 *                                          answer, rejects with an Error whose message is the
 *                                          native sentence (or the host's own text, e.g.
 *                                          "Command x not found", "invalid args `k` for command `c`: ...")
 *   listen(event, handler, target?) → unlisten()
 *                                          handler({event, payload}) for each event delivered to
 *                                          this window; with a target label, only events sent to
 *                                          that label (emitTo) and events sent to every window
 *   emit(event, payload) → Promise          sends to every window
 *   emitTo(label, event, payload) → Promise sends to the window with that label
 *   new Channel()                          pass it inside invoke's args (e.g. {onProgress: channel});
 *                                          channel.onmessage = (message) => ... receives the
 *                                          command's messages in the order sent
 *   convertFileSrc(path) → string          "eluvora-asset://localhost/<percent-encoded path>"; the
 *                                          asset scheme serves only files under the data folder's "media",
 *                                          and only to requests that carry this page's origin: fetch(),
 *                                          or an element with a crossorigin attribute
 *   window.close()                         a normal close request (onCloseRequested handlers run)
 *   window.destroy()                       closes at once, without a close request
 *   window.minimize(), window.toggleMaximize(), window.setFullscreen(bool)
 *   window.isMaximized() → Promise<bool>, window.isFullscreen() → Promise<bool>
 *   window.innerSize() → Promise<{width, height}>
 *   window.startDragging()                 moves the frameless window with the pointer
 *   window.onResized(handler) → Promise<unlisten>     handler({width, height})
 *   window.onCloseRequested(handler) → Promise<unlisten>
 *                                          handler(event) may be async and may call
 *                                          event.preventDefault(); when no handler prevents it,
 *                                          the window is destroyed after the handlers settle
 *   opener.openUrl(url)                    http, https, mailto and tel, in the system's handler
 *   opener.openPath(path)                  a file directly inside the Downloads folder
 *   opener.revealItemInDir(path)           shows such a file in its folder
 *   upload.begin(command) → Promise<{token, url, maxBytes}>
 *                                          a one-time upload for a command that takes large
 *                                          files: PUT the bytes to url, then pass the token to
 *                                          the command (host/uploads.hpp)
 *
 * Window and opener operations are checked against the window's capabilities: "main" and note
 * windows may use them all; "splash" only events and window.startDragging. A refused call
 * rejects with the host's text.
 *
 * Page conventions: an element with the attribute data-eluvora-drag-region drags the window
 * when pressed (a double click toggles maximize). A left click on an http, https, mailto or tel
 * link that targets a new window or is made with Ctrl or Shift (no Alt or Meta), and that no
 * page script has handled, opens in the system's handler.
 */
(() => {
  "use strict";
  if (window.eluvora) return;
  const token = "@TOKEN@";
  const label = "@LABEL@";
  const transport = window.webkit.messageHandlers.eluvora;
  const post = transport.postMessage.bind(transport);
  const parse = JSON.parse;
  const stringify = JSON.stringify;

  async function send(kind, name, args) {
    const text = await post({ token, kind, name, args: stringify(args === undefined ? {} : args) });
    const answer = parse(text);
    if (Object.prototype.hasOwnProperty.call(answer, "error")) throw new Error(answer.error);
    return answer.ok;
  }

  // ---- events -----------------------------------------------------------------------------
  const listeners = new Map(); // event name → Set of {handler, target}
  function listen(event, handler, target) {
    const entry = { handler, target: typeof target === "string" ? target : undefined };
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(entry);
    return () => {
      const set = listeners.get(event);
      if (set) set.delete(entry);
    };
  }
  function deliverEvent(name, target, payload) {
    const set = listeners.get(name);
    if (!set) return;
    for (const entry of [...set]) {
      if (entry.target !== undefined && target !== "" && entry.target !== target) continue;
      try {
        entry.handler({ event: name, payload });
      } catch (error) {
        setTimeout(() => { throw error; });
      }
    }
  }

  // ---- channels ---------------------------------------------------------------------------
  const channels = new Map();
  let nextChannel = 1;
  class Channel {
    #id;
    #next = 0;
    #pending = new Map();
    constructor() {
      this.#id = nextChannel++;
      this.onmessage = () => {};
      channels.set(this.#id, this);
    }
    get id() { return this.#id; }
    _receive(index, message) {
      this.#pending.set(index, message);
      while (this.#pending.has(this.#next)) {
        const value = this.#pending.get(this.#next);
        this.#pending.delete(this.#next);
        this.#next += 1;
        this.onmessage(value);
      }
    }
    toJSON() { return "__CHANNEL__:" + this.#id; }
  }

  // ---- window ------------------------------------------------------------------------------
  const closeHandlers = new Set();
  let closing = false;
  async function runCloseRequest() {
    if (closing) return;
    closing = true;
    let prevented = false;
    const event = { preventDefault() { prevented = true; } };
    try {
      for (const handler of [...closeHandlers]) await handler(event);
    } finally {
      closing = false;
    }
    if (!prevented) await send("host", "window.destroy", {});
  }
  const appWindow = Object.freeze({
    label,
    close: () => send("host", "window.close", {}),
    destroy: () => send("host", "window.destroy", {}),
    minimize: () => send("host", "window.minimize", {}),
    toggleMaximize: () => send("host", "window.toggle_maximize", {}),
    setFullscreen: (fullscreen) => send("host", "window.set_fullscreen", { fullscreen: !!fullscreen }),
    isMaximized: () => send("host", "window.is_maximized", {}),
    isFullscreen: () => send("host", "window.is_fullscreen", {}),
    innerSize: () => send("host", "window.inner_size", {}),
    startDragging: () => send("host", "window.start_dragging", {}),
    onResized: async (handler) => listen("eluvora://resized", (e) => handler(e.payload)),
    onCloseRequested: async (handler) => {
      if (closeHandlers.size === 0) await send("host", "window.intercept_close", { enabled: true });
      closeHandlers.add(handler);
      return () => {
        closeHandlers.delete(handler);
        if (closeHandlers.size === 0) send("host", "window.intercept_close", { enabled: false }).catch(() => {});
      };
    },
  });

  const opener = Object.freeze({
    openUrl: (url) => send("host", "opener.open_url", { url: String(url) }),
    openPath: (path) => send("host", "opener.open_path", { path: String(path) }),
    revealItemInDir: (path) => send("host", "opener.reveal_item", { path: String(path) }),
  });

  // A one-time upload for a command that takes large files: {token, url, maxBytes}.
  const upload = Object.freeze({
    begin: (command) => send("host", "upload.begin", { command: String(command) }),
  });

  // The host calls this (with arguments, never with built script text) to deliver events,
  // channel messages and close requests.
  Object.defineProperty(window, "__eluvoraDeliver", {
    value: (kind, name, target, payload, index) => {
      const value = parse(payload);
      if (kind === "event") {
        if (name === "eluvora://close-requested") runCloseRequest().catch(() => {});
        else deliverEvent(name, target, value);
      } else if (kind === "channel") {
        const channel = channels.get(Number(name));
        if (channel) channel._receive(index, value);
      }
      return true;
    },
    writable: false,
    configurable: false,
    enumerable: false,
  });

  Object.defineProperty(window, "eluvora", {
    value: Object.freeze({
      label,
      invoke: (command, args) => send("invoke", String(command), args),
      listen,
      emit: (event, payload) => send("host", "event.emit", { event: String(event), payload: payload === undefined ? null : payload }),
      emitTo: (target, event, payload) =>
        send("host", "event.emit_to", { target: String(target), event: String(event), payload: payload === undefined ? null : payload }),
      Channel,
      convertFileSrc: (path) => "eluvora-asset://localhost/" + encodeURIComponent(path),
      window: appWindow,
      opener,
      upload,
    }),
    writable: false,
    configurable: false,
    enumerable: true,
  });

  // ---- page conventions --------------------------------------------------------------------
  window.addEventListener("mousedown", (e) => {
    if (e.button !== 0 || !(e.target instanceof Element) || !e.target.hasAttribute("data-eluvora-drag-region")) return;
    e.preventDefault();
    if (e.detail === 2) appWindow.toggleMaximize().catch(() => {});
    else appWindow.startDragging().catch(() => {});
  });
  window.addEventListener("click", (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.altKey || e.metaKey) return;
    const link = e.target instanceof Element ? e.target.closest("a[href]") : null;
    if (!link) return;
    const newWindow = (link.getAttribute("target") || "").toLowerCase() === "_blank";
    if (!newWindow && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try { url = new URL(link.href, document.baseURI); } catch { return; }
    if (!["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) return;
    e.preventDefault();
    opener.openUrl(url.href).catch(() => {});
  });
})();
