// SermonSaver: the open project's working copy and its save chain. A change that differs from the
// last saved copy starts a 600 ms timer; saves run one after another, and one save run keeps
// saving until the working copy equals what was saved, so an edit made while a save is running
// is written before that run ends. Deleting blocks saving until the removal is over.

import { errorText } from "../native/errors";
import { forSaving, type SermonProject } from "./sermonProject";

export const SERMON_SAVE_DELAY_MS = 600;

export interface SermonSaverState {
  project: SermonProject | null;
  dirty: boolean;
  saving: boolean;
  deleting: boolean;
  error: string;
}

export interface SermonSaverOptions {
  save: (project: SermonProject) => Promise<void>;
  now?: () => number;
  onChange?: (state: SermonSaverState) => void;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

export class SermonSaver {
  private savedText = "";
  private chain: Promise<void> = Promise.resolve();
  private timer: unknown = null;
  state: SermonSaverState = { project: null, dirty: false, saving: false, deleting: false, error: "" };

  constructor(private readonly options: SermonSaverOptions) {}

  private update(partial: Partial<SermonSaverState>) {
    this.state = { ...this.state, ...partial };
    this.options.onChange?.(this.state);
  }

  private cancelTimer() {
    if (this.timer !== null) (this.options.clearTimer ?? ((h) => clearTimeout(h as ReturnType<typeof setTimeout>)))(this.timer);
    this.timer = null;
  }

  /** Makes a project the working copy; it counts as saved. */
  open(project: SermonProject | null): void {
    this.cancelTimer();
    this.savedText = project ? JSON.stringify(project) : "";
    this.update({ project, dirty: false, error: "" });
  }

  /** Replaces fields of the working copy, when it is still the project with that id. */
  edit(id: string, change: Partial<SermonProject>): void {
    const project = this.state.project;
    if (!project || project.id !== id) return;
    const next = { ...project, ...change };
    const dirty = JSON.stringify(next) !== this.savedText;
    this.update({ project: next, dirty });
    this.cancelTimer();
    if (dirty) this.timer = (this.options.setTimer ?? setTimeout)(() => void this.flush().catch(() => {}), SERMON_SAVE_DELAY_MS);
  }

  /** Saves now (after any save already running); rejects with the failure. */
  flush(): Promise<void> {
    this.cancelTimer();
    const run = this.chain.then(() => this.saveWhileChanged());
    this.chain = run.catch(() => {});
    return run;
  }

  private async saveWhileChanged(): Promise<void> {
    if (this.state.deleting) return;
    let project = this.state.project;
    if (!project || JSON.stringify(project) === this.savedText) return;
    this.update({ saving: true, error: "" });
    try {
      while (project && !this.state.deleting && JSON.stringify(project) !== this.savedText) {
        const text = JSON.stringify(project);
        await this.options.save(forSaving(project, (this.options.now ?? Date.now)()));
        // A project opened meanwhile counts as saved already; keep saving only our own copy.
        const newest: SermonProject | null = this.state.project;
        if (!newest || newest.id !== project.id) break;
        this.savedText = text;
        project = newest;
      }
      const current = this.state.project;
      this.update({ saving: false, dirty: !!current && JSON.stringify(current) !== this.savedText });
    } catch (error) {
      this.update({ saving: false, error: errorText(error) });
      throw error;
    }
  }

  /** Blocks saving, waits for the running save, removes, and closes the project if it was open. */
  async remove(id: string, removeItem: () => Promise<void>): Promise<void> {
    this.cancelTimer();
    this.update({ deleting: true });
    try {
      await this.chain;
      await removeItem();
      if (this.state.project?.id === id) this.open(null);
    } finally {
      this.update({ deleting: false });
    }
  }
}
