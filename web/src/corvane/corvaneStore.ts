// The one Corvane library store of the interface: the stored library, read once, and the update
// that replaces it. An update runs once at a time, cannot start while the library is read, and can
// be cancelled until it saves.

import { isPlaceholderUrl } from "../native/placeholder";
import { Store } from "../stores/store";
import { openCorvaneDatabase, readGraphic, readStoredLibrary, type CorvaneLibrary } from "./database";
import { CorvaneCancelled } from "./requests";
import { runUpdate, UpdateFailure, type CorvaneSettings, type FailureKind, type Progress } from "./update";

export interface CorvaneState {
  library: CorvaneLibrary | null;
  loading: boolean;
  progress: Progress | null;
  error: FailureKind | null;
  /** The sentence of the last failure's cause, kept for the record beside the shown kind. */
  cause: string;
}

declare const __ELUVORA_CORVANE_API_URL__: string;
declare const __ELUVORA_CORVANE_IMAGE_PREFIX__: string;
declare const __ELUVORA_CORVANE_RESOURCES_URL__: string;

/** The API origin, image prefix and the ministry's resources page the build was given. */
export const buildSettings: CorvaneSettings & { resourcesUrl: string } = {
  origin: typeof __ELUVORA_CORVANE_API_URL__ === "string" ? __ELUVORA_CORVANE_API_URL__.replace(/\/+$/, "") : "",
  imagePrefix: typeof __ELUVORA_CORVANE_IMAGE_PREFIX__ === "string" ? __ELUVORA_CORVANE_IMAGE_PREFIX__ : "",
  resourcesUrl: typeof __ELUVORA_CORVANE_RESOURCES_URL__ === "string" ? __ELUVORA_CORVANE_RESOURCES_URL__ : "",
};

export class CorvaneStore extends Store<CorvaneState> {
  private database: Promise<IDBDatabase> | null = null;
  private controller: AbortController | null = null;
  private loaded = false;

  constructor(
    private readonly settings: CorvaneSettings = buildSettings,
    private readonly factory: () => IDBFactory = () => indexedDB,
    private readonly fetcher?: typeof fetch,
  ) {
    super({ library: null, loading: false, progress: null, error: null, cause: "" });
  }

  private open(): Promise<IDBDatabase> {
    this.database ??= openCorvaneDatabase(this.factory()).catch((error: unknown) => {
      this.database = null;
      throw error;
    });
    return this.database;
  }

  /** Whether the build names a real article API to download from (not a placeholder host). */
  get offered(): boolean {
    return !isPlaceholderUrl(this.settings.origin);
  }

  /** Reads the stored library the first time (and again after a failed read). */
  load(): Promise<void> {
    if (this.loaded && this.state.error !== "read") return Promise.resolve();
    return this.read();
  }

  private async read(): Promise<void> {
    if (this.state.loading) return;
    this.loaded = true;
    this.set({ loading: true, error: null });
    try {
      const { library } = await readStoredLibrary(await this.open());
      this.set({ library, loading: false });
    } catch (error) {
      this.set({ loading: false, error: "read", cause: error instanceof Error ? error.message : String(error) });
    }
  }

  async update(): Promise<void> {
    if (this.controller || this.state.loading) return;
    const controller = new AbortController();
    this.controller = controller;
    this.set({ error: null, cause: "", progress: { stage: "catalog", done: 0, total: 0 } });
    try {
      const database = await this.open().catch(() => {
        throw new UpdateFailure("read", "Could not open the offline library.");
      });
      const library = await runUpdate({
        settings: this.settings,
        database,
        signal: controller.signal,
        fetcher: this.fetcher,
        onProgress: (progress) => {
          if (!controller.signal.aborted) this.set({ progress });
        },
      });
      this.set({ library });
    } catch (error) {
      if (!(error instanceof CorvaneCancelled)) {
        const kind = error instanceof UpdateFailure ? error.kind : "download";
        this.set({ error: kind, cause: error instanceof Error ? error.message : String(error) });
        // A failed save may have met another window's save: show what is stored now.
        if (kind === "save") {
          const database = await this.open().catch(() => null);
          if (database) await readStoredLibrary(database).then(({ library }) => this.set({ library }), () => undefined);
        }
      }
    } finally {
      this.controller = null;
      this.set({ progress: null });
    }
  }

  /** Stops a running update unless it is already saving. */
  cancel(): void {
    if (this.state.progress?.stage === "saving") return;
    this.controller?.abort();
  }

  /** A stored graphic, or null when it is not stored or cannot be read. */
  async graphic(url: string): Promise<Blob | null> {
    try {
      return await readGraphic(await this.open(), url);
    } catch {
      return null;
    }
  }
}

let shared: CorvaneStore | null = null;

/** The application's one store, made on first use. */
export function corvaneStore(): CorvaneStore {
  shared ??= new CorvaneStore();
  return shared;
}
