// The one module that touches the host's page bridge (`window.eluvora`). Everything else in the
// interface goes through the typed functions exported here or the command wrappers built on them,
// so a stub installed at this single seam drives every screen in tests.

import type { CommandAnswering } from "./commandAnswers";
import type { CommandName } from "./commandNames";

/** A progress channel the native side streams messages through, in the order sent. */
export interface HostChannel<T = unknown> {
  onmessage: ((message: T) => void) | null;
}

/** The operations of the current window (checked against the window's capabilities). */
export interface HostWindow {
  close(): Promise<unknown>;
  destroy(): Promise<unknown>;
  minimize(): Promise<unknown>;
  toggleMaximize(): Promise<unknown>;
  setFullscreen(fullscreen: boolean): Promise<unknown>;
  isMaximized(): Promise<boolean>;
  isFullscreen(): Promise<boolean>;
  startDragging(): Promise<unknown>;
  onResized(handler: (size: { width: number; height: number }) => void): Promise<() => void>;
  /** The handler may be async; calling preventDefault keeps the window open. */
  onCloseRequested(handler: (event: { preventDefault(): void }) => unknown): Promise<() => void>;
}

/** The host's one-time uploads for commands that take large files. */
export interface HostUploads {
  begin(command: string): Promise<unknown>;
}

export interface HostOpener {
  openUrl(url: string): Promise<unknown>;
  openPath(path: string): Promise<unknown>;
  revealItemInDir(path: string): Promise<unknown>;
}

/** What the host injects into the top frame of every eluvora: page (src/host/bridge.js). */
export interface EluvoraHost {
  label: string;
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  /** The handler receives {event, payload}. */
  listen(event: string, handler: (event: { event: string; payload: unknown }) => void, target?: string): () => void;
  emit(event: string, payload?: unknown): Promise<unknown>;
  emitTo(label: string, event: string, payload?: unknown): Promise<unknown>;
  Channel: new () => HostChannel;
  convertFileSrc(path: string): string;
  window?: HostWindow;
  opener?: HostOpener;
  upload?: HostUploads;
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

/** Sends one named command with one JSON object of arguments. Rejects with the native sentence.
 * The answer is read as a `T` only where the host's answer (commandAnswers.ts) can stand for one. */
export async function invoke<T>(command: CommandAnswering<T>, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = host();
  if (!bridge) throw new Error(outsideHost);
  // A diagnosis (bench/first_open_trace.mjs) sets the page's trace flag to see each command's
  // time on the page's timeline; without it nothing is recorded.
  if (!tracing()) return (await bridge.invoke(command, args)) as T;
  performance.mark(`invoke:${command}`);
  try {
    return (await bridge.invoke(command, args)) as T;
  } finally {
    performance.mark(`answer:${command}`);
  }
}

const tracing = () => (globalThis as { __eluvoraTrace?: boolean }).__eluvoraTrace === true;

/** Listens to a host event; resolves with a function that stops listening. */
export async function listen<T>(event: string, handler: (payload: T) => void, target?: string): Promise<() => void> {
  const bridge = host();
  if (!bridge) throw new Error(outsideHost);
  const stop = bridge.listen(event, (message) => handler(message?.payload as T), target);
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

function windowOf(): HostWindow {
  const bridge = host();
  if (!bridge?.window) throw new Error(outsideHost);
  return bridge.window;
}

function openerOf(): HostOpener {
  const bridge = host();
  if (!bridge?.opener) throw new Error(outsideHost);
  return bridge.opener;
}

/** The current window's operations; each rejects with the host's text when refused. */
export const hostWindow = {
  minimize: async () => windowOf().minimize(),
  toggleMaximize: async () => windowOf().toggleMaximize(),
  /** A normal close request: the close-request handlers run first. */
  close: async () => windowOf().close(),
  /** Closes at once, without a close request. */
  destroy: async () => windowOf().destroy(),
  isMaximized: async () => windowOf().isMaximized(),
  isFullscreen: async () => windowOf().isFullscreen(),
  setFullscreen: async (fullscreen: boolean) => windowOf().setFullscreen(fullscreen),
  onResized: async (handler: () => void) => windowOf().onResized(() => handler()),
  onCloseRequested: async (handler: (event: { preventDefault(): void }) => unknown) => windowOf().onCloseRequested(handler),
};

/** Asks the host for a one-time upload for the command; null when the host has none. */
export async function beginUpload<T>(command: CommandName): Promise<T | null> {
  const bridge = host();
  if (!bridge) throw new Error(outsideHost);
  return bridge.upload ? ((await bridge.upload.begin(command)) as T) : null;
}

/** The link opener: outside pages and saved files with the system's default handler. */
export const opener = {
  openUrl: async (url: string) => openerOf().openUrl(url),
  openPath: async (path: string) => openerOf().openPath(path),
  revealItemInDir: async (path: string) => openerOf().revealItemInDir(path),
};
