// Large Base64 texts decoded in slices, so no single string grows with the file (encoding is
// toBase64 of native/uploads).

const DECODE_SLICE = 32_768;

export function base64ToBytes(text: string): Uint8Array {
  const out = new Uint8Array(Math.floor((text.length * 3) / 4) - (text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0));
  let at = 0;
  for (let start = 0; start < text.length; start += DECODE_SLICE) {
    const binary = atob(text.slice(start, start + DECODE_SLICE));
    for (let k = 0; k < binary.length; k++) out[at++] = binary.charCodeAt(k);
  }
  return out;
}
