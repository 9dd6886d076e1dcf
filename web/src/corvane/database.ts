// The offline Corvane library in the web view's IndexedDB: one library record under "current"
// and the graphics as blobs keyed by their URL. An update replaces both in one transaction that
// first checks that nobody else saved in between, so two windows cannot mix their results.

import type { Article, Pair, TopicGraphics } from "./validation";

export const DATABASE_NAME = "eluvora.corvane";
const LIBRARY = "library";
const GRAPHICS = "graphics";
const CURRENT = "current";

export interface StoredTopic {
  id: string;
  title: Pair<string>;
  description: Pair<string>;
  graphics: TopicGraphics;
  articles: Article[];
  artists: Pair<string[]>;
}

export interface StoredTheme {
  id: string;
  title: Pair<string>;
  topics: StoredTopic[];
}

export interface CorvaneLibrary {
  revision: string;
  updatedAt: number;
  themes: StoredTheme[];
  missingGraphics: number;
}

export function openCorvaneDatabase(factory: IDBFactory = indexedDB): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(DATABASE_NAME, 1);
    request.onupgradeneeded = () => {
      const database = request.result;
      if (!database.objectStoreNames.contains(LIBRARY)) database.createObjectStore(LIBRARY);
      if (!database.objectStoreNames.contains(GRAPHICS)) database.createObjectStore(GRAPHICS);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("Could not open the offline library."));
    request.onblocked = () => reject(new Error("Could not open the offline library."));
  });
}

function done<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function isLibrary(value: unknown): value is CorvaneLibrary {
  const record = value as CorvaneLibrary | null;
  return typeof record === "object" && record !== null && typeof record.revision === "string" && typeof record.updatedAt === "number" && Array.isArray(record.themes);
}

/** The stored library (null when none or not readable as one) and the URLs of stored graphics. */
export async function readStoredLibrary(database: IDBDatabase): Promise<{ library: CorvaneLibrary | null; graphics: Set<string> }> {
  const transaction = database.transaction([LIBRARY, GRAPHICS], "readonly");
  const [library, keys] = await Promise.all([done(transaction.objectStore(LIBRARY).get(CURRENT)), done(transaction.objectStore(GRAPHICS).getAllKeys())]);
  return { library: isLibrary(library) ? library : null, graphics: new Set(keys.filter((key): key is string => typeof key === "string")) };
}

export async function readGraphic(database: IDBDatabase, url: string): Promise<Blob | null> {
  const value = await done(database.transaction(GRAPHICS, "readonly").objectStore(GRAPHICS).get(url));
  return value instanceof Blob ? value : null;
}

/** Four random 32-bit numbers joined by "-". */
export function newRevision(): string {
  return [...crypto.getRandomValues(new Uint32Array(4))].join("-");
}

export class LibraryChanged extends Error {
  constructor() {
    super("Corvane library changed during the update.");
  }
}

/** Writes an update in one read-write transaction over both stores: the stored revision must
 * still be `expected` (null: no library), graphics no longer referenced go, the new ones are put
 * and the library record is replaced. */
export function saveLibrary(
  database: IDBDatabase,
  expected: string | null,
  library: Omit<CorvaneLibrary, "revision" | "updatedAt">,
  referenced: Set<string>,
  added: Map<string, Blob>,
): Promise<CorvaneLibrary> {
  const record: CorvaneLibrary = { ...library, revision: newRevision(), updatedAt: Date.now() };
  return new Promise((resolve, reject) => {
    let changed = false;
    const transaction = database.transaction([LIBRARY, GRAPHICS], "readwrite");
    transaction.oncomplete = () => resolve(record);
    transaction.onerror = (event) => event.preventDefault();
    transaction.onabort = () => reject(changed ? new LibraryChanged() : new Error("Could not save the Corvane library."));
    const libraryStore = transaction.objectStore(LIBRARY);
    const graphicsStore = transaction.objectStore(GRAPHICS);
    libraryStore.get(CURRENT).onsuccess = (event) => {
      const current = (event.target as IDBRequest).result as unknown;
      if ((isLibrary(current) ? current.revision : null) !== expected) {
        changed = true;
        transaction.abort();
        return;
      }
      graphicsStore.getAllKeys().onsuccess = (keysEvent) => {
        for (const key of (keysEvent.target as IDBRequest<IDBValidKey[]>).result) if (typeof key !== "string" || !referenced.has(key)) graphicsStore.delete(key);
        for (const [url, blob] of added) graphicsStore.put(blob, url);
        libraryStore.put(record, CURRENT);
      };
    };
  });
}
