// The one module that touches the host's page bridge (`window.eluvora`). Everything else in the
// interface goes through the typed functions exported here or the command wrappers built on them,
// so a stub installed at this single seam drives every screen in tests.

/** A progress channel the native side streams messages through, in the order sent. */
export interface HostChannel<T = unknown> {
  onmessage: ((message: T) => void) | null;
}

/** What the host injects into the top frame of every eluvora: page. */
export interface EluvoraHost {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void, target?: string): (() => void) | Promise<() => void>;
  emit(event: string, payload?: unknown): void | Promise<void>;
  emitTo(label: string, event: string, payload?: unknown): void | Promise<void>;
  Channel: new () => HostChannel;
  convertFileSrc(path: string): string;
  label: string;
}

declare global {
  interface Window {
    eluvora?: EluvoraHost;
  }
}

function host(): EluvoraHost | undefined {
  return typeof window === "undefined" ? undefined : window.eluvora;
}

/** True exactly when the page runs inside the application host. Read on every call so that tests
 * can install or remove the bridge between cases. */
export function isNative(): boolean {
  return host() !== undefined;
}

/** The phone build: inside the host and an Android user agent. Always false on the desktop. */
export function isAndroid(): boolean {
  return isNative() && typeof navigator !== "undefined" && /android/i.test(navigator.userAgent);
}

/** This window's label ("main", "splash", "note-editor-7", …), or "" outside the host. */
export function windowLabel(): string {
  return host()?.label ?? "";
}

const outsideHost = "Open the desktop app to use this feature.";

/** Sends one named command with one JSON object of arguments. Rejects with the native sentence. */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = host();
  if (!bridge) throw new Error(outsideHost);
  return (await bridge.invoke(command, args)) as T;
}

/** Listens to a host event; resolves with a function that stops listening. */
export async function listen<T>(event: string, handler: (payload: T) => void, target?: string): Promise<() => void> {
  const bridge = host();
  if (!bridge) throw new Error(outsideHost);
  const stop = await bridge.listen(event, (payload) => handler(payload as T), target);
  return typeof stop === "function" ? stop : () => {};
}

export async function emit(event: string, payload?: unknown): Promise<void> {
  const bridge = host();
  if (!bridge) throw new Error(outsideHost);
  await bridge.emit(event, payload);
}

export async function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  const bridge = host();
  if (!bridge) throw new Error(outsideHost);
  await bridge.emitTo(label, event, payload);
}

/** A new channel for a streaming command; pass it inside the arguments (for example "onProgress"). */
export function createChannel<T>(onMessage: (message: T) => void): HostChannel<T> {
  const bridge = host();
  if (!bridge) throw new Error(outsideHost);
  const channel = new bridge.Channel() as HostChannel<T>;
  channel.onmessage = onMessage;
  return channel;
}

/** The asset URL of a local file under the media folder. */
export function convertFileSrc(path: string): string {
  const bridge = host();
  if (!bridge) throw new Error(outsideHost);
  return bridge.convertFileSrc(path);
}

// Window operations of the current window. The host exposes them as its own commands, checked
// against the window's capabilities.
export const hostWindow = {
  minimize: () => invoke<null>("plugin:window|minimize"),
  toggleMaximize: () => invoke<null>("plugin:window|toggle_maximize"),
  close: () => invoke<null>("plugin:window|close"),
  destroy: () => invoke<null>("plugin:window|destroy"),
  isMaximized: () => invoke<boolean>("plugin:window|is_maximized"),
  isFullscreen: () => invoke<boolean>("plugin:window|is_fullscreen"),
  setFullscreen: (value: boolean) => invoke<null>("plugin:window|set_fullscreen", { value }),
  startDragging: () => invoke<null>("plugin:window|start_dragging"),
  /** Resize notifications of this window. */
  onResized: (handler: () => void) => listen<unknown>("window-resized", () => handler(), windowLabel()),
  /** The close request of this window; the host keeps the window open while a handler is set. */
  onCloseRequested: (handler: () => void) => listen<unknown>("window-close-requested", () => handler(), windowLabel()),
};

/** The link opener: outside pages and saved files with the system's default handler. */
export const opener = {
  openUrl: (url: string) => invoke<null>("plugin:opener|open_url", { url }),
  openPath: (path: string) => invoke<null>("plugin:opener|open_path", { path }),
  revealItemInDir: (path: string) => invoke<null>("plugin:opener|reveal_item_in_dir", { path }),
};
