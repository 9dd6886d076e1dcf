// Sends a large file's bytes to the native side outside the command channel: a command issues
// a one-time upload ({token, url, maxBytes}), the bytes go as the body of one PUT to its url on
// the program's own scheme, and the command that consumes them is then called with the token.
// The channel would otherwise carry the file as base64 inside the arguments' JSON text, which
// costs several copies of the file on both sides.

import { invoke } from "./bridge";

export interface IssuedUpload {
  token: string;
  url: string;
  maxBytes: number;
}

export const UPLOAD_TOO_LARGE = "This file is larger than this import accepts.";

/** True when the error is the host's answer to a command it does not know: an older host
 * without uploads, whose callers then send the bytes the old way. */
export function isMissingCommand(error: unknown, command: string): boolean {
  return String((error as Error)?.message ?? error) === `Command ${command} not found`;
}

/** Uploads the bytes through an upload the given command issues; resolves with its token,
 * or null when the host has no such command. Rejects with the host's sentence. */
export async function uploadBytes(beginCommand: string, bytes: Uint8Array): Promise<string | null> {
  let issued: IssuedUpload;
  try {
    issued = await invoke<IssuedUpload>(beginCommand);
  } catch (error) {
    if (isMissingCommand(error, beginCommand)) return null;
    throw error;
  }
  // The host stops at the same limit; refusing here saves sending what it would not keep.
  if (bytes.byteLength > issued.maxBytes) throw new Error(UPLOAD_TOO_LARGE);
  const response = await fetch(issued.url, { method: "PUT", body: bytes as BodyInit, headers: { "Content-Type": "application/octet-stream" } });
  if (!response.ok) throw new Error((await response.text()) || `The upload failed (${response.status}).`);
  return issued.token;
}
