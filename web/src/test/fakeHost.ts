// A stand-in for the host's page bridge (src/host/bridge.js), installed at its one seam
// (window.eluvora) in tests. Window operations are recorded as calls named "window.<name>".

import type { EluvoraHost } from "../native/bridge";
import type { CommandAnswers } from "../native/commandAnswers";
import type { CommandName } from "../native/commandNames";

export type Handler = (args: Record<string, unknown>) => unknown;

/** A fake command answers what the host answers it, as the page reads it (commandAnswers.ts). */
export type CommandHandler<N extends CommandName> = (args: Record<string, unknown>) => CommandAnswers[N] | Promise<CommandAnswers[N]>;

/** The fake host's answers: each command's own, and the window's operations ("window.<name>"). */
export type Handlers = { [N in CommandName]?: CommandHandler<N> } & { [name: `window.${string}`]: Handler | undefined };

export interface FakeHost {
  calls: Array<{ command: string; args: Record<string, unknown> }>;
  /** Delivers an event to this window's listeners, as {event, payload}. */
  emit(event: string, payload?: unknown): void;
  /** Runs the close-request handlers as the host does; true when none prevented the close. */
  requestClose(): Promise<boolean>;
  remove(): void;
}

/** With `uploads`, the host answers upload.begin (recorded as the call "upload.begin"). */
export function installFakeHost(handlers: Handlers, label = "main", uploads?: Handler): FakeHost {
  const calls: FakeHost["calls"] = [];
  const listeners = new Map<string, Set<(event: { event: string; payload: unknown }) => void>>();
  const closeHandlers = new Set<(event: { preventDefault(): void }) => unknown>();
  const run = async (command: string, args: Record<string, unknown> = {}) => {
    calls.push({ command, args });
    const handler = (handlers as Record<string, Handler | undefined>)[command];
    if (!handler) throw new Error(`Command ${command} not found`);
    return handler(args);
  };
  const windowCall = (name: string) => (args?: Record<string, unknown>) => run(`window.${name}`, args);
  const host: EluvoraHost = {
    label,
    invoke: run,
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)?.delete(handler);
    },
    emit: async () => null,
    emitTo: async () => null,
    Channel: class {
      onmessage = null;
    },
    convertFileSrc: (path) => `eluvora-asset://localhost/${encodeURIComponent(path)}`,
    window: {
      close: windowCall("close"),
      destroy: windowCall("destroy"),
      minimize: windowCall("minimize"),
      toggleMaximize: windowCall("toggle_maximize"),
      setFullscreen: (fullscreen) => run("window.set_fullscreen", { fullscreen }),
      isMaximized: () => run("window.is_maximized") as Promise<boolean>,
      isFullscreen: () => run("window.is_fullscreen") as Promise<boolean>,
      startDragging: windowCall("start_dragging"),
      onResized: async () => () => {},
      onCloseRequested: async (handler) => {
        closeHandlers.add(handler);
        return () => closeHandlers.delete(handler);
      },
    },
  };
  if (uploads) host.upload = { begin: async (command) => (calls.push({ command: "upload.begin", args: { command } }), uploads({ command })) };
  window.eluvora = host;
  return {
    calls,
    emit: (event, payload) => listeners.get(event)?.forEach((handler) => handler({ event, payload })),
    async requestClose() {
      let prevented = false;
      for (const handler of [...closeHandlers]) await handler({ preventDefault: () => (prevented = true) });
      return !prevented;
    },
    remove: () => {
      delete window.eluvora;
    },
  };
}

/** A promise with its resolve and reject exposed. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

export const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
