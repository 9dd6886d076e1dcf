// The catalog's publisher pages: the "More from WordProject" links, addressed under the
// publisher's site, whose base address is a build setting (ELUVORA_WORDPROJECT_URL).

declare const __ELUVORA_WORDPROJECT_URL__: string;

export const wordprojectSite =
  typeof __ELUVORA_WORDPROJECT_URL__ === "string" && __ELUVORA_WORDPROJECT_URL__ ? __ELUVORA_WORDPROJECT_URL__ : "https://www.wordproject.org/";

const pages: Array<[label: string, path: string]> = [
  ["Topical verses", "bibles/verses/index.htm"],
  ["Parallel Bibles", "bibles/parallel/index.htm"],
  ["PDF Bibles", "download/pdf_bibles/index.htm"],
  ["Bible resources", "bibles/resources/index.htm"],
  ["Search WordProject", "bibles/search/index.htm"],
];

/** The five publisher pages under `site`; none when the site is not a plain https address, so
 * a mistyped setting cannot send the user to some other scheme. */
export function wordprojectPages(site: string = wordprojectSite): Array<{ label: string; url: string }> {
  let base: URL;
  try {
    base = new URL(site);
  } catch {
    return [];
  }
  if (base.protocol !== "https:" || base.username || base.password || base.search || base.hash) return [];
  if (!base.pathname.endsWith("/")) base.pathname += "/";
  return pages.map(([label, path]) => ({ label, url: new URL(path, base).href }));
}
