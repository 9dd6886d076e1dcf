// Sends a large file's bytes to the native side outside the command channel: the host issues a
// one-time upload for the command that will take them ({token, url, maxBytes}), the bytes go as
// the body of one PUT to its url on the program's own scheme, and the command is then called
// with the token.
// The channel would otherwise carry the file as base64 inside the arguments' JSON text, which
// costs several copies of the file on both sides.

import { beginUpload } from "./bridge";

export interface IssuedUpload {
  token: string;
  url: string;
  maxBytes: number;
}

export const UPLOAD_TOO_LARGE = "This file is larger than this import accepts.";

/** Uploads the bytes for the command; resolves with the upload's token, or null when the host
 * has no uploads (its callers then send the bytes the old way). Rejects with the host's
 * sentence. */
export async function uploadBytes(command: string, bytes: Uint8Array): Promise<string | null> {
  const issued = await beginUpload<IssuedUpload>(command);
  if (issued === null) return null;
  // The host stops at the same limit; refusing here saves sending what it would not keep.
  if (bytes.byteLength > issued.maxBytes) throw new Error(UPLOAD_TOO_LARGE);
  const response = await fetch(issued.url, { method: "PUT", body: bytes as BodyInit, headers: { "Content-Type": "application/octet-stream" } });
  if (!response.ok) throw new Error((await response.text()) || `The upload failed (${response.status}).`);
  return issued.token;
}
