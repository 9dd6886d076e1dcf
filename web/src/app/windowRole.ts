// Which role this window plays, decided once when the page loads.

import { isNative, windowLabel } from "../native/bridge";

export type WindowRole = { kind: "main" } | { kind: "note"; noteId: number };

/** A note window is "note-editor-" followed by a note id without a leading zero, inside the host. */
export function windowRole(native: boolean = isNative(), label: string = windowLabel()): WindowRole {
  const match = native ? /^note-editor-([1-9]\d*)$/.exec(label) : null;
  return match ? { kind: "note", noteId: Number(match[1]) } : { kind: "main" };
}
