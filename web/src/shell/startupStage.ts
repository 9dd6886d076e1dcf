// The start-up stage the main window reports while its shared stores load, and the reporter that
// turns stage changes into set_startup_stage and finish_startup calls.

import type { StartupStage } from "../native/types";

export interface LoadState {
  loading: boolean;
  error: string;
}

export interface StartupInputs {
  library: LoadState;
  history: LoadState;
  notes: LoadState;
  personal: LoadState;
  media: LoadState;
  daily: LoadState;
  highlights: LoadState;
  workspaceRestored: boolean;
}

export type ReportedStage = Exclude<StartupStage, "starting">;

export function startupStage(inputs: StartupInputs): ReportedStage {
  if (inputs.library.loading) return "library";
  const study = [inputs.history, inputs.notes, inputs.personal, inputs.media, inputs.daily, inputs.highlights];
  if (study.some((state) => state.loading)) return "study";
  if ([inputs.library, ...study].some((state) => state.error !== "")) return "failed";
  if (inputs.workspaceRestored) return "ready";
  return "workspace";
}

export interface StartupCalls {
  setStage: (stage: "library" | "study" | "workspace") => Promise<unknown>;
  finish: (failed: boolean) => Promise<unknown>;
  /** Runs a callback on the next turn of the event loop. */
  defer?: (callback: () => void) => void;
}

/** Feed it every computed stage; it reports each change and finishes once. */
export class StartupReporter {
  private last: ReportedStage | null = null;
  private finished = false;

  constructor(private readonly calls: StartupCalls) {}

  update(stage: ReportedStage): void {
    if (stage === this.last) return;
    this.last = stage;
    if (stage === "library" || stage === "study" || stage === "workspace") {
      this.calls.setStage(stage).catch(() => {});
      return;
    }
    const defer = this.calls.defer ?? ((callback) => setTimeout(callback, 0));
    defer(() => {
      if (this.finished) return;
      this.finished = true;
      this.calls.finish(stage === "failed").catch(() => {
        // A later stage change may try again.
        this.finished = false;
      });
    });
  }
}
