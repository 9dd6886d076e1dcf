// The site of the feedback page, a setting of the build: VITE_ELUVORA_SITE when the interface is
// built, else the project's placeholder host (like the content and update hosts of the native build).
import { appVersion } from "./version";

export const siteUrl: string = import.meta.env.VITE_ELUVORA_SITE || "https://eluvora.invalid";

/** The public feedback page, told which version the report is about. */
export function feedbackUrl(version: string = appVersion, site: string = siteUrl): string {
  const url = new URL("/feedback/", site);
  url.search = `version=${encodeURIComponent(version)}`;
  return url.href;
}
