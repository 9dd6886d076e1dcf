// Which of the build's outside hosts are real. The build names a host it has no real address for
// under the reserved top-level name ".invalid" (which never resolves); a feature served only by
// such a host is not offered, and a build that sets a real host offers it unchanged.

/** True for a host name under ".invalid", or none at all. */
export function isPlaceholderHost(host: string): boolean {
  const name = host.trim().toLowerCase().replace(/\.$/, "");
  return name === "" || name === "invalid" || name.endsWith(".invalid");
}

/** True for an address that does not parse, or whose host is a placeholder. */
export function isPlaceholderUrl(url: string): boolean {
  try {
    return isPlaceholderHost(new URL(url).hostname);
  } catch {
    return true;
  }
}
