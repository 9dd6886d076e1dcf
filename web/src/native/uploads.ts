// Sends a large file's bytes to the native side outside the command channel: the host issues a
// one-time upload for the command that will take them ({token, url, maxBytes}), the bytes go as
// the body of a PUT to its url on the program's own scheme (a large file as several PUTs, one
// piece after another), and the command is then called with the token.
// The channel would otherwise carry the file as base64 inside the arguments' JSON text, which
// costs several copies of the file on both sides.

import { beginUpload, invoke } from "./bridge";
import type { CommandName } from "./commandNames";

export interface IssuedUpload {
  token: string;
  url: string;
  maxBytes: number;
}

export const UPLOAD_TOO_LARGE = "This file is larger than this import accepts.";

/** A body larger than this goes in pieces of this size, each a PUT naming its place with
 * Content-Range, the next sent when the last has arrived. The web view copies a request's body
 * several times on its way to the program, at a cost that grows faster than the body: 50 MB
 * travels several times faster as pieces of 2 MiB than as one body, and the program holds only
 * a piece at a time. */
export const PIECE_BYTES = 2 * 1024 * 1024;

const sizeOf = (bytes: Uint8Array | Blob) => (bytes instanceof Blob ? bytes.size : bytes.byteLength);

// A file's piece goes as its bytes read into memory: the web view here ends the page's process
// when a request to the program's scheme carries a Blob body, while an ArrayBuffer body arrives
// whole. Only a piece of a file is read at a time.
async function pieceOf(bytes: Uint8Array | Blob, start: number, end: number): Promise<Uint8Array> {
  return bytes instanceof Blob ? new Uint8Array(await bytes.slice(start, end).arrayBuffer()) : bytes.subarray(start, end);
}

// A piece read from a file is let go of once its response has come, when the host has it all:
// its buffer is detached, which gives its memory back at once. Left to the garbage collector,
// the pieces of a large file pile up in the page's process (about the whole file for 50 MB)
// before the next collection. The caller's own bytes are never detached.
type Detachable = ArrayBuffer & { transfer?: (length: number) => ArrayBuffer };
const release = (piece: Uint8Array) => (piece.buffer as Detachable).transfer?.(0);

const put = (url: string, body: Uint8Array, range?: string) =>
  fetch(url, {
    method: "PUT",
    body: body as BodyInit,
    headers: range ? { "Content-Type": "application/octet-stream", "Content-Range": range } : { "Content-Type": "application/octet-stream" },
  });

/** Sends the bytes to the upload's url: whole, or in pieces when larger than PIECE_BYTES, the
 * next piece read from the file while the last travels. Answers the last response, or the
 * first that is not ok. */
async function sendBody(url: string, bytes: Uint8Array | Blob): Promise<Response> {
  const total = sizeOf(bytes);
  const sent = async (body: Uint8Array, range?: string) => {
    const response = await put(url, body, range);
    if (bytes instanceof Blob) release(body);
    return response;
  };
  if (total <= PIECE_BYTES) return sent(await pieceOf(bytes, 0, total));
  let next = pieceOf(bytes, 0, PIECE_BYTES);
  for (let start = 0; ; start += PIECE_BYTES) {
    const end = Math.min(total, start + PIECE_BYTES);
    const body = await next;
    if (end < total) {
      next = pieceOf(bytes, end, Math.min(total, end + PIECE_BYTES));
      next.catch(() => {});  // its failure is seen when it is awaited, or not at all
    }
    const response = await sent(body, `bytes ${start}-${end - 1}/${total}`);
    if (!response.ok || end === total) return response;
  }
}

async function sent(issued: IssuedUpload, response: Promise<Response>): Promise<string> {
  const answer = await response;
  if (!answer.ok) throw new Error((await answer.text()) || `The upload failed (${answer.status}).`);
  return issued.token;
}

/** Uploads the bytes for the command; resolves with the upload's token, or null when the host
 * has no uploads (its callers then send the bytes the old way). Rejects with the host's
 * sentence. */
export async function uploadBytes(command: CommandName, bytes: Uint8Array | Blob): Promise<string | null> {
  const issued = await beginUpload<IssuedUpload>(command);
  if (issued === null) return null;
  // The host stops at the same limit; refusing here saves sending what it would not keep.
  if (sizeOf(bytes) > issued.maxBytes) throw new Error(UPLOAD_TOO_LARGE);
  return sent(issued, sendBody(issued.url, bytes));
}

/** Starts sending a large text for `command` and answers, once the bytes are under way, the
 * function that waits for them to arrive and gives the command's arguments: the upload's token
 * under "upload", or (on a host without uploads) the text itself under `key`. The caller can
 * do other work, such as checking the text, while the bytes travel. */
export async function startTextUpload(command: CommandName, key: string, text: string): Promise<() => Promise<Record<string, unknown>>> {
  const issued = await beginUpload<IssuedUpload>(command);
  if (issued === null) return async () => ({ [key]: text });
  const arrived = sendUpload(issued, new TextEncoder().encode(text));
  return async () => ({ upload: await arrived() });
}

/** startTextUpload for bytes already in hand, or a file (read a piece at a time as it is
 * sent): the function it answers gives the upload's token, or null on a host without uploads. */
export async function startBytesUpload(command: CommandName, bytes: Uint8Array | Blob): Promise<() => Promise<string | null>> {
  const issued = await beginUpload<IssuedUpload>(command);
  if (issued === null) return async () => null;
  return sendUpload(issued, bytes);
}

function sendUpload(issued: IssuedUpload, bytes: Uint8Array | Blob): () => Promise<string> {
  if (sizeOf(bytes) > issued.maxBytes) throw new Error(UPLOAD_TOO_LARGE);
  const arrived = sent(issued, sendBody(issued.url, bytes));
  arrived.catch(() => {});  // its failure is given to whoever waits for it
  return () => arrived;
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
export async function invokeWithText<T>(command: CommandName, args: Record<string, unknown>, key: string, text: string | Blob): Promise<T> {
  const token = await uploadBytes(command, typeof text === "string" ? new TextEncoder().encode(text) : text);
  if (token !== null) return invoke<unknown>(command, { ...args, upload: token }) as Promise<T>;
  return invoke<unknown>(command, { ...args, [key]: typeof text === "string" ? text : await text.text() }) as Promise<T>;
}

/** Base64 of the bytes, built from a binary string in slices of 32,768 bytes. */
export function toBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let offset = 0; offset < bytes.length; offset += 32_768) {
    binary += String.fromCharCode(...bytes.subarray(offset, offset + 32_768));
  }
  return btoa(binary);
}
