// Outside devotion and prayer sites, settings of the build like the program's other outside
// addresses: ELUVORA_DEVOTION_LINKS and ELUVORA_PRAYER_LINKS, each a JSON list of
// {title, publisher, url}. Entries without an https address are dropped, so a build that names
// none shows no such links.

import { isNative, opener } from "../../native/bridge";

export interface OutsideLink {
  title: string;
  publisher: string;
  url: string;
}

export function parseLinks(setting: string | undefined): OutsideLink[] {
  if (!setting) return [];
  let value: unknown;
  try {
    value = JSON.parse(setting);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry: unknown) => {
    if (typeof entry !== "object" || entry === null) return [];
    const { title, publisher, url } = entry as Record<string, unknown>;
    if (typeof title !== "string" || typeof publisher !== "string" || typeof url !== "string" || !title.trim()) return [];
    try {
      const parsed = new URL(url);
      if (parsed.protocol !== "https:" || parsed.hostname.endsWith(".invalid")) return [];
    } catch {
      return [];
    }
    return [{ title, publisher, url }];
  });
}

declare const __ELUVORA_DEVOTION_LINKS__: string;
declare const __ELUVORA_PRAYER_LINKS__: string;
export const devotionLinks: readonly OutsideLink[] = parseLinks(typeof __ELUVORA_DEVOTION_LINKS__ === "string" ? __ELUVORA_DEVOTION_LINKS__ : "");
export const prayerLinks: readonly OutsideLink[] = parseLinks(typeof __ELUVORA_PRAYER_LINKS__ === "string" ? __ELUVORA_PRAYER_LINKS__ : "");

/** Opens an outside page with the host's link opener, or in a new tab without opener. */
export function openOutside(url: string): Promise<unknown> {
  if (isNative()) return opener.openUrl(url);
  window.open(url, "_blank", "noopener,noreferrer");
  return Promise.resolve();
}
