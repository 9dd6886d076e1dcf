// Base64 of large byte arrays in slices, so no argument list grows with the file.

const ENCODE_SLICE = 24_576;
const DECODE_SLICE = 32_768;

export function bytesToBase64(bytes: Uint8Array): string {
  const parts: string[] = [];
  for (let start = 0; start < bytes.length; start += ENCODE_SLICE) {
    const slice = bytes.subarray(start, start + ENCODE_SLICE);
    let binary = "";
    for (let k = 0; k < slice.length; k++) binary += String.fromCharCode(slice[k]);
    parts.push(btoa(binary));
  }
  return parts.join("");
}

export function base64ToBytes(text: string): Uint8Array {
  const out = new Uint8Array(Math.floor((text.length * 3) / 4) - (text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0));
  let at = 0;
  for (let start = 0; start < text.length; start += DECODE_SLICE) {
    const binary = atob(text.slice(start, start + DECODE_SLICE));
    for (let k = 0; k < binary.length; k++) out[at++] = binary.charCodeAt(k);
  }
  return out;
}
