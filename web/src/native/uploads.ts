// Sends a large file's bytes to the native side outside the command channel: the host issues a
// one-time upload for the command that will take them ({token, url, maxBytes}), the bytes go as
// the body of one PUT to its url on the program's own scheme, and the command is then called
// with the token.
// The channel would otherwise carry the file as base64 inside the arguments' JSON text, which
// costs several copies of the file on both sides.

import { beginUpload, invoke } from "./bridge";

export interface IssuedUpload {
  token: string;
  url: string;
  maxBytes: number;
}

export const UPLOAD_TOO_LARGE = "This file is larger than this import accepts.";

/** Uploads the bytes for the command; resolves with the upload's token, or null when the host
 * has no uploads (its callers then send the bytes the old way). Rejects with the host's
 * sentence. */
export async function uploadBytes(command: string, bytes: Uint8Array | Blob): Promise<string | null> {
  const issued = await beginUpload<IssuedUpload>(command);
  if (issued === null) return null;
  // The host stops at the same limit; refusing here saves sending what it would not keep.
  if ((bytes instanceof Blob ? bytes.size : bytes.byteLength) > issued.maxBytes) throw new Error(UPLOAD_TOO_LARGE);
  // A file goes as its bytes read into memory: the web view here ends the page's process when a
  // request to the program's scheme carries a Blob body, while an ArrayBuffer body arrives whole.
  const body = bytes instanceof Blob ? new Uint8Array(await bytes.arrayBuffer()) : bytes;
  const response = await fetch(issued.url, { method: "PUT", body: body as BodyInit, headers: { "Content-Type": "application/octet-stream" } });
  if (!response.ok) throw new Error((await response.text()) || `The upload failed (${response.status}).`);
  return issued.token;
}

/** Starts sending a large text for `command` and answers, once the bytes are under way, the
 * function that waits for them to arrive and gives the command's arguments: the upload's token
 * under "upload", or (on a host without uploads) the text itself under `key`. The caller can
 * do other work, such as checking the text, while the bytes travel. */
export async function startTextUpload(command: string, key: string, text: string): Promise<() => Promise<Record<string, unknown>>> {
  const issued = await beginUpload<IssuedUpload>(command);
  if (issued === null) return async () => ({ [key]: text });
  const arrived = sendUpload(issued, new TextEncoder().encode(text));
  return async () => ({ upload: await arrived() });
}

/** startTextUpload for bytes already in hand: the function it answers gives the upload's token,
 * or null on a host without uploads. */
export async function startBytesUpload(command: string, bytes: Uint8Array): Promise<() => Promise<string | null>> {
  const issued = await beginUpload<IssuedUpload>(command);
  if (issued === null) return async () => null;
  return sendUpload(issued, bytes);
}

function sendUpload(issued: IssuedUpload, bytes: Uint8Array): () => Promise<string> {
  if (bytes.byteLength > issued.maxBytes) throw new Error(UPLOAD_TOO_LARGE);
  const sent = fetch(issued.url, { method: "PUT", body: bytes as BodyInit, headers: { "Content-Type": "application/octet-stream" } });
  sent.catch(() => {});  // its failure is given to whoever waits for it
  return async () => {
    const response = await sent;
    if (!response.ok) throw new Error((await response.text()) || `The upload failed (${response.status}).`);
    return issued.token;
  };
}

/** A file's text as the browser reads it (a leading byte order mark dropped, each malformed
 * sequence read as U+FFFD), and whether the file's bytes are exactly that text's UTF-8. */
export function readUtf8(bytes: Uint8Array): { text: string; exact: boolean } {
  const marked = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
  try {
    return { text: new TextDecoder("utf-8", { fatal: true }).decode(bytes), exact: !marked };
  } catch {
    return { text: new TextDecoder().decode(bytes), exact: false };
  }
}

/** Calls a command that takes a large text under `key`. The text (a file is sent as its bytes,
 * a string as UTF-8) goes through an upload and the command gets its token under "upload" in
 * place of `key`; a host without uploads gets the text itself. */
export async function invokeWithText<T>(command: string, args: Record<string, unknown>, key: string, text: string | Blob): Promise<T> {
  const token = await uploadBytes(command, typeof text === "string" ? new TextEncoder().encode(text) : text);
  if (token !== null) return invoke<T>(command, { ...args, upload: token });
  return invoke<T>(command, { ...args, [key]: typeof text === "string" ? text : await text.text() });
}

/** Base64 of the bytes, built from a binary string in slices of 32,768 bytes. */
export function toBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let offset = 0; offset < bytes.length; offset += 32_768) {
    binary += String.fromCharCode(...bytes.subarray(offset, offset + 32_768));
  }
  return btoa(binary);
}
