// DownloadController: the interface's single owner of the running download. Every download
// command starts here; one runs at a time (the native side allows one operation per program),
// with a fresh operation id and progress channel, a progress toast that follows the native
// messages, cancellation through `cancel_download`, and the outcome shown once.

import { toast } from "sonner";
import { createChannel, invoke, isAndroid } from "../native/bridge";
import { errorText } from "../native/errors";
import { fill, translate } from "../preferences/i18n";
import type { UiLanguage } from "../preferences/appPreferences";
import { Store } from "../stores/store";

export type DownloadPhase = "downloading" | "validating" | "installing";

/** One native progress message. */
export interface DownloadProgress {
  phase: DownloadPhase;
  received: number;
  total: number | null;
}

export type DownloadCommand =
  | "download_catalog_bible"
  | "download_study_resources"
  | "download_passage_commentary"
  | "download_audio_chapter"
  | "download_audio_edition"
  | "download_wordproject_audio_book";

const downloadCommands: readonly string[] = [
  "download_catalog_bible",
  "download_study_resources",
  "download_passage_commentary",
  "download_audio_chapter",
  "download_audio_edition",
  "download_wordproject_audio_book",
];

export interface DownloadTask {
  id: string;
  targetId: string;
  label: string;
  progress: DownloadProgress;
  cancelling: boolean;
  kind: "bible" | "study" | "audio";
  unit?: "chapters";
}

/** The phone build's record of a download that never reported its end. */
export interface RetryRecord {
  command: DownloadCommand;
  targetId: string;
  label: string;
  args: Record<string, unknown>;
}

export interface DownloadControllerState {
  active: DownloadTask | null;
  error: string;
  retryTask: RetryRecord | null;
  inlineTargets: ReadonlySet<string>;
}

export const pendingDownloadKey = "eluvora-pending-download";
export const busyMessage = "Another download is in progress.";
export const lowStorageMessage = "Free up some device storage, then retry the download.";

function kindOf(command: DownloadCommand): DownloadTask["kind"] {
  if (command === "download_catalog_bible") return "bible";
  if (command === "download_study_resources" || command === "download_passage_commentary") return "study";
  return "audio";
}

function newId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** A user cancel, which is never shown as an error. */
export function isCancellation(error: unknown): boolean {
  return errorText(error).toLowerCase().includes("cancelled");
}

/** Reads the phone build's retry record; anything malformed or oversized is ignored. */
export function readRetryRecord(text: string | null): RetryRecord | null {
  if (!text || text.length > 10_000) return null;
  try {
    const value = JSON.parse(text) as Record<string, unknown>;
    if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
    const { command, targetId, label, args } = value;
    if (typeof command !== "string" || !downloadCommands.includes(command)) return null;
    if (typeof targetId !== "string" || targetId.length > 200) return null;
    if (typeof label !== "string" || label.length > 500) return null;
    if (typeof args !== "object" || args === null || Array.isArray(args)) return null;
    return { command: command as DownloadCommand, targetId, label, args: args as Record<string, unknown> };
  } catch {
    return null;
  }
}

// ---- Progress texts, shared by toasts and inline views ----

export function statusText(task: DownloadTask): string {
  if (task.cancelling) return "Cancelling download…";
  if (task.progress.phase === "installing") return "Saving to your offline library…";
  if (task.progress.phase === "validating") return "Checking the downloaded content…";
  return "Downloading…";
}

export function megabytes(bytes: number): string {
  return (bytes / 1_000_000).toFixed(1);
}

export function percentOf(progress: DownloadProgress): number | null {
  if (!progress.total || progress.total <= 0) return null;
  return Math.min(100, Math.floor((progress.received / progress.total) * 100));
}

/** "3 / 12 chapters saved", or "12.3 MB / 40.0 MB · 30%", or "12.3 MB" without a total. */
export function amountText(task: DownloadTask, language: UiLanguage): string {
  const { received, total } = task.progress;
  if (task.unit === "chapters") {
    return total !== null
      ? fill(translate("{received} / {total} chapters saved", language), { received, total })
      : fill(translate("{received} chapters saved", language), { received });
  }
  const percent = percentOf(task.progress);
  if (percent === null || total === null) return `${megabytes(received)} MB`;
  return `${megabytes(received)} MB / ${megabytes(total)} MB · ${percent}%`;
}

/** The bar shows a share only while bytes arrive against a known total. */
export function isDeterminate(task: DownloadTask): boolean {
  return task.progress.phase === "downloading" && !task.cancelling && (task.progress.total ?? 0) > 0;
}

export interface DownloadControllerOptions {
  language?: () => UiLanguage;
  storage?: Pick<Storage, "getItem" | "setItem" | "removeItem">;
  phone?: () => boolean;
}

export class DownloadController extends Store<DownloadControllerState> {
  private readonly language: () => UiLanguage;
  private readonly storage: Pick<Storage, "getItem" | "setItem" | "removeItem"> | null;
  private readonly phone: () => boolean;
  private running: Promise<unknown> | null = null;
  private inlineCounts = new Map<string, number>();
  // The running download's toast: its id, and whether it is shown. The toast library drops an
  // update to an id it is still taking off the screen (for a fifth of a second after a dismissal),
  // so a toast shown again after stepping aside for an inline view takes a fresh id.
  private toastState: { taskId: string; round: number; shown: boolean; shownBefore: boolean } | null = null;

  constructor(options: DownloadControllerOptions = {}) {
    super({ active: null, error: "", retryTask: null, inlineTargets: new Set() });
    this.language = options.language ?? (() => "en");
    this.storage = options.storage ?? (typeof localStorage !== "undefined" ? localStorage : null);
    this.phone = options.phone ?? isAndroid;
    if (this.phone()) this.set({ retryTask: readRetryRecord(this.storage?.getItem(pendingDownloadKey) ?? null) });
  }

  private tr = (text: string) => translate(text, this.language());

  // ---- Entry points ----

  bible(catalogId: string, name: string): Promise<number> {
    return this.start("download_catalog_bible", catalogId, name, { catalogId }) as Promise<number>;
  }
  study(): Promise<unknown> {
    return this.start("download_study_resources", "kjv-study", "Strong’s dictionary and verse tags", {});
  }
  studyEdition(id: string, name: string): Promise<unknown> {
    return this.start("download_study_resources", id, name, { resourceId: id });
  }
  commentary(catalogId: string, name: string): Promise<unknown> {
    return this.start("download_passage_commentary", catalogId, name, { catalogId });
  }
  audio(bookCode: string, chapter: number, label: string, editionId: string): Promise<unknown> {
    return this.start("download_audio_chapter", `${editionId}-${bookCode}-${chapter}`, label, { bookCode, chapter, editionId });
  }
  audioEdition(editionId: string, name: string): Promise<unknown> {
    return this.start("download_audio_edition", `${editionId}-complete`, name, { editionId });
  }
  wordProjectAudio(editionId: string, bookCode: string, label: string, translationId: number | null): Promise<unknown> {
    return this.start("download_wordproject_audio_book", `${editionId}-${bookCode}-book`, label, {
      editionId,
      bookCode,
      translationId,
    });
  }

  // ---- The one path every download takes ----

  async start(command: DownloadCommand, targetId: string, label: string, args: Record<string, unknown>): Promise<unknown> {
    if (this.state.active) throw new Error(busyMessage);
    if (this.phone()) {
      const record: RetryRecord = { command, targetId, label, args };
      this.storage?.setItem(pendingDownloadKey, JSON.stringify(record));
      this.set({ retryTask: record });
    }
    const task: DownloadTask = {
      id: newId(),
      targetId,
      label,
      progress: { phase: "downloading", received: 0, total: null },
      cancelling: false,
      kind: kindOf(command),
      unit: command === "download_audio_edition" ? "chapters" : undefined,
    };
    this.set({ active: task, error: "" });
    // After the render this change causes, so that a screen that shows the progress itself has
    // registered and the toast is not put up only to be taken down again.
    queueMicrotask(() => this.showProgressToast());
    const run = this.run(command, task, args);
    this.running = run.catch(() => {});
    return run;
  }

  private async run(command: DownloadCommand, task: DownloadTask, args: Record<string, unknown>): Promise<unknown> {
    try {
      const onProgress = createChannel<DownloadProgress>((message) => {
        const active = this.state.active;
        if (!active || active.id !== task.id) return;
        this.set({ active: { ...active, progress: message } });
        this.showProgressToast();
      });
      if (this.phone()) {
        const usage = await invoke<{ device?: { availableBytes?: number } | null }>("get_storage_usage");
        const available = usage?.device?.availableBytes;
        if (typeof available === "number" && available < 16_000_000) throw new Error(lowStorageMessage);
      }
      const result = await invoke<unknown>(command, { ...args, operationId: task.id, onProgress });
      this.forgetRetry();
      toast.success(this.tr("Saved to your offline library."), { id: this.toastIdFor(task, true), description: task.label, duration: 5_000 });
      return result;
    } catch (error) {
      toast.dismiss(this.toastIdFor(task, false));
      if (isCancellation(error)) {
        this.forgetRetry();
        toast.info(this.tr("Download cancelled."), { description: task.label, duration: 5_000 });
      } else {
        const sentence = errorText(error);
        this.set({ error: sentence });
        // Native sentences are shown as they are.
        toast.error(sentence, { id: `error:${sentence}`, duration: 10_000 });
      }
      throw error;
    } finally {
      if (this.state.active?.id === task.id) this.set({ active: null });
    }
  }

  /** Asks the native side to stop the running download; not once it is installing. */
  async cancel(id?: string): Promise<void> {
    const task = this.state.active;
    if (!task || (id !== undefined && id !== task.id) || task.progress.phase === "installing" || task.cancelling) return;
    this.set({ active: { ...task, cancelling: true } });
    this.showProgressToast();
    try {
      await invoke("cancel_download", { operationId: task.id });
    } catch (error) {
      const sentence = errorText(error);
      const current = this.state.active;
      this.set({ error: sentence, active: current && current.id === task.id ? { ...current, cancelling: false } : current });
      this.showProgressToast();
      toast.error(sentence, { id: `error:${sentence}`, duration: 10_000 });
      throw error;
    }
  }

  /** The phone build: starts the remembered download again from the beginning. */
  retry(): Promise<unknown> {
    const record = this.state.retryTask;
    if (!record) return Promise.resolve(null);
    return this.start(record.command, record.targetId, record.label, record.args);
  }

  dismissRecovery(): void {
    this.forgetRetry();
  }

  clearError(): void {
    this.set({ error: "" });
  }

  /** Resolves once the running download, if any, has settled. */
  async flush(): Promise<void> {
    while (this.running) {
      const running = this.running;
      await running;
      if (this.running === running) this.running = null;
    }
  }

  /** Before the window closes: cancel, then wait. */
  async shutdown(): Promise<void> {
    await this.cancel().catch(() => {});
    await this.flush();
  }

  /** A screen that shows this target's progress itself; its toast steps aside meanwhile. */
  inlineProgress(targetId: string): () => void {
    this.inlineCounts.set(targetId, (this.inlineCounts.get(targetId) ?? 0) + 1);
    this.set({ inlineTargets: new Set(this.inlineCounts.keys()) });
    this.showProgressToast();
    let registered = true;
    return () => {
      if (!registered) return;
      registered = false;
      const left = (this.inlineCounts.get(targetId) ?? 1) - 1;
      if (left > 0) this.inlineCounts.set(targetId, left);
      else this.inlineCounts.delete(targetId);
      this.set({ inlineTargets: new Set(this.inlineCounts.keys()) });
      // A view that is only moving (unmounted and mounted again in one commit) registers again
      // before this runs, and the toast does not flash up between the two.
      queueMicrotask(() => this.showProgressToast());
    };
  }

  private forgetRetry(): void {
    if (!this.phone()) return;
    this.storage?.removeItem(pendingDownloadKey);
    this.set({ retryTask: null });
  }

  /** The id of the task's toast: "download:<task id>", with the number of the showing after the
   *  first. `show` says the toast is about to be shown under it. */
  private toastIdFor(task: DownloadTask, show: boolean): string {
    if (this.toastState?.taskId !== task.id) this.toastState = { taskId: task.id, round: 0, shown: false, shownBefore: false };
    const state = this.toastState;
    if (show && !state.shown) {
      if (state.shownBefore) state.round += 1;
      state.shown = true;
      state.shownBefore = true;
    }
    return state.round === 0 ? `download:${task.id}` : `download:${task.id}:${state.round}`;
  }

  private showProgressToast(): void {
    const task = this.state.active;
    if (!task) return;
    if (this.state.inlineTargets.has(task.targetId)) {
      const id = this.toastIdFor(task, false);
      if (this.toastState!.shown) toast.dismiss(id);
      this.toastState!.shown = false;
      return;
    }
    const id = this.toastIdFor(task, true);
    const language = this.language();
    const downloading = task.progress.phase === "downloading" && !task.cancelling;
    const canCancel = !task.cancelling && task.progress.phase !== "installing";
    toast.loading(this.tr(statusText(task)), {
      id,
      duration: Infinity,
      description: downloading ? `${task.label} · ${amountText(task, language)}` : task.label,
      action: canCancel ? { label: this.tr("Cancel"), onClick: () => void this.cancel(task.id).catch(() => {}) } : undefined,
    });
  }
}
