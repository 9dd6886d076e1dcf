// Requests to the Corvane article API and its image service. Each request has its own time-out
// and follows the user's cancel, sends no credentials and no referrer, refuses redirects, and
// reads its body as a counted stream so that no answer can grow past its limit.

export const REQUEST_TIMEOUT_MS = 25_000;

/** An answer with a status other than OK. */
export class CorvaneHttpError extends Error {
  constructor(readonly status: number) {
    super(`Corvane request returned HTTP ${status}.`);
  }
}

/** The user's cancel (or the page going away) ended the request. */
export class CorvaneCancelled extends Error {
  constructor() {
    super("Corvane update cancelled.");
  }
}

export interface Fetched {
  bytes: Uint8Array;
  type: string;
}

export interface RequestOptions {
  limit: number;
  signal: AbortSignal;
  /** Graphics may come from the web view's cache; everything else is revalidated. */
  cached?: boolean;
  fetcher?: typeof fetch;
  /** Called with each block's size as it arrives, for the update's overall byte limit. */
  onBytes?: (count: number) => void;
}

function retryable(error: unknown): boolean {
  if (error instanceof CorvaneHttpError) return error.status === 429 || error.status >= 500;
  return error instanceof TypeError || (error instanceof DOMException && error.name === "TimeoutError");
}

async function once(url: string, options: RequestOptions): Promise<Fetched> {
  if (options.signal.aborted) throw new CorvaneCancelled();
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, REQUEST_TIMEOUT_MS);
  const cancel = () => controller.abort();
  options.signal.addEventListener("abort", cancel);
  try {
    let response: Response;
    try {
      response = await (options.fetcher ?? fetch)(url, {
        signal: controller.signal,
        credentials: "omit",
        redirect: "error",
        referrerPolicy: "no-referrer",
        cache: options.cached ? "default" : "no-cache",
      });
    } catch (error) {
      if (options.signal.aborted) throw new CorvaneCancelled();
      if (timedOut) throw new DOMException("Corvane request timed out.", "TimeoutError");
      throw error instanceof TypeError ? error : new TypeError(String(error));
    }
    if (!response.ok) throw new CorvaneHttpError(response.status);
    const type = (response.headers.get("content-type") ?? "").split(";")[0].trim().toLowerCase();
    const announced = Number(response.headers.get("content-length") ?? "0");
    if (!response.body || type === "" || !(announced <= options.limit)) throw new Error("Invalid Corvane response.");
    const reader = response.body.getReader();
    const chunks: Uint8Array[] = [];
    let size = 0;
    for (;;) {
      let block: ReadableStreamReadResult<Uint8Array>;
      try {
        block = await reader.read();
      } catch (error) {
        if (options.signal.aborted) throw new CorvaneCancelled();
        if (timedOut) throw new DOMException("Corvane request timed out.", "TimeoutError");
        throw error instanceof TypeError ? error : new TypeError(String(error));
      }
      if (block.done) break;
      size += block.value.byteLength;
      if (size > options.limit) {
        void reader.cancel().catch(() => undefined);
        throw new Error("Corvane response exceeds the size limit.");
      }
      options.onBytes?.(block.value.byteLength);
      chunks.push(block.value);
    }
    if (size === 0) throw new Error("Empty Corvane response.");
    const bytes = new Uint8Array(size);
    let offset = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, offset);
      offset += chunk.byteLength;
    }
    return { bytes, type };
  } finally {
    clearTimeout(timer);
    options.signal.removeEventListener("abort", cancel);
  }
}

/** One request, tried a second time after a network failure, a time-out, HTTP 429 or a status
 * of 500 and above. */
export async function corvaneRequest(url: string, options: RequestOptions): Promise<Fetched> {
  try {
    return await once(url, options);
  } catch (error) {
    if (!retryable(error) || options.signal.aborted) throw error;
    return once(url, options);
  }
}

/** A JSON answer: it must be sent as application/json and parse. */
export async function corvaneJson(url: string, options: RequestOptions): Promise<unknown> {
  const { bytes, type } = await corvaneRequest(url, options);
  if (type !== "application/json") throw new Error("Corvane returned an invalid catalog response.");
  try {
    return JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
  } catch {
    throw new Error("Corvane returned an invalid catalog response.");
  }
}
