// The mobile layout: the phone build, or a window narrower than 768 CSS pixels; and the media
// queries the frame follows besides it.

import { useCallback, useSyncExternalStore } from "react";
import { isAndroid } from "../native/bridge";

const query = "(max-width: 767px)";

function matches(text: string): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(text).matches;
}

function subscribeTo(text: string, listener: () => void): () => void {
  if (typeof window.matchMedia !== "function") return () => {};
  const list = window.matchMedia(text);
  list.addEventListener("change", listener);
  return () => list.removeEventListener("change", listener);
}

const subscribe = (listener: () => void) => subscribeTo(query, listener);
const snapshot = () => isAndroid() || matches(query);

export function useMobileLayout(): boolean {
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}

/** Whether the window matches a media query, following its changes. */
export function useMediaQuery(text: string): boolean {
  const subscribeText = useCallback((listener: () => void) => subscribeTo(text, listener), [text]);
  const snapshotText = useCallback(() => matches(text), [text]);
  return useSyncExternalStore(subscribeText, snapshotText, snapshotText);
}
