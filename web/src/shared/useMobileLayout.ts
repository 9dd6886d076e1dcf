// The mobile layout: the phone build, or a window narrower than 768 CSS pixels.

import { useSyncExternalStore } from "react";
import { isAndroid } from "../native/bridge";

const query = "(max-width: 767px)";

function subscribe(listener: () => void): () => void {
  if (typeof window.matchMedia !== "function") return () => {};
  const list = window.matchMedia(query);
  list.addEventListener("change", listener);
  return () => list.removeEventListener("change", listener);
}

function snapshot(): boolean {
  return isAndroid() || (typeof window.matchMedia === "function" && window.matchMedia(query).matches);
}

export function useMobileLayout(): boolean {
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}
