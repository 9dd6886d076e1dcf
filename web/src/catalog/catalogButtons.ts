// What the catalog's buttons share: their class, and the way they open an outside page.

import { isNative, opener } from "../native/bridge";

export const button = "h-8 rounded-lg px-3 text-sm font-medium disabled:opacity-50";

/** Publisher pages open with the host's link opener, or in a new tab without opener or referrer. */
export function openUrl(url: string): Promise<unknown> {
  if (isNative()) return opener.openUrl(url);
  window.open(url, "_blank", "noopener,noreferrer");
  return Promise.resolve();
}
