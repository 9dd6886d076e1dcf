// The site of the feedback page, a setting of the build: VITE_ELUVORA_SITE when the interface is
// built, else the project's placeholder host (like the content and update hosts of the native build).
// A build whose site is a placeholder offers no feedback page.
import { isPlaceholderUrl } from "../native/placeholder";
import { appVersion } from "./version";

export function siteUrl(): string {
  return import.meta.env.VITE_ELUVORA_SITE || "https://eluvora.invalid";
}

/** True when the build names a real site, so "Report a problem" leads somewhere. */
export function feedbackOffered(site: string = siteUrl()): boolean {
  return !isPlaceholderUrl(site);
}

/** The public feedback page, told which version the report is about. */
export function feedbackUrl(version: string = appVersion, site: string = siteUrl()): string {
  const url = new URL("/feedback/", site);
  url.search = `version=${encodeURIComponent(version)}`;
  return url.href;
}
