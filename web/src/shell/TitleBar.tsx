// The desktop title bar drawn by the interface: the drag strip, the update button and the window
// buttons. Shown inside the host, not on the phone build and not in full screen. The buttons' hints
// are the interface's own: a title's window-system tooltip stayed on screen after the window it
// named was maximized or restored under the resting pointer.

import { useEffect, useState } from "react";
import Copy from "lucide-react/icons/copy";
import Download from "lucide-react/icons/download";
import Minus from "lucide-react/icons/minus";
import Square from "lucide-react/icons/square";
import X from "lucide-react/icons/x";
import { hostWindow } from "../native/bridge";
import { errorText } from "../native/errors";
import { useTranslation } from "../preferences/i18n";
import { Hint } from "../shared/Hint";
import { notify } from "../shared/notifications";

interface Props {
  updateAvailable: boolean;
  onViewUpdate: () => void;
}

function run(operation: () => Promise<unknown>): void {
  operation().catch((error) => notify.error(errorText(error)));
}

export function TitleBar({ updateAvailable, onViewUpdate }: Props) {
  const { t } = useTranslation();
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    let stop: (() => void) | undefined;
    let live = true;
    const read = () =>
      hostWindow
        .isMaximized()
        .then((value) => live && setMaximized(value))
        .catch(() => {});
    read();
    hostWindow
      .onResized(read)
      .then((unlisten) => (live ? (stop = unlisten) : unlisten()))
      .catch(() => {});
    return () => {
      live = false;
      stop?.();
    };
  }, []);

  const button = "grid h-8 w-11 place-items-center text-muted-foreground hover:bg-accent hover:text-foreground";
  return (
    <header className="flex h-9 shrink-0 select-none items-center border-b border-border bg-sidebar text-sm">
      <div
        className="flex h-full flex-1 items-center gap-2 px-3 font-display font-semibold tracking-tight"
        data-eluvora-drag-region
      >
        <img src="/app-icon.svg" alt="" className="pointer-events-none h-4 w-4" draggable={false} />
        Eluvora
      </div>
      {updateAvailable && (
        <Hint text={t("View update")}>
          <button type="button" className="grid h-8 w-11 place-items-center text-primary hover:bg-accent" aria-label={t("View update")} onClick={onViewUpdate}>
            <Download className="h-4 w-4" />
          </button>
        </Hint>
      )}
      <Hint text={t("Minimize window")}>
        <button type="button" className={button} aria-label={t("Minimize window")} onClick={() => run(hostWindow.minimize)}>
          <Minus className="h-4 w-4" />
        </button>
      </Hint>
      <Hint text={t(maximized ? "Restore window" : "Maximize window")}>
        <button type="button" className={button} aria-label={t(maximized ? "Restore window" : "Maximize window")} onClick={() => run(hostWindow.toggleMaximize)}>
          {maximized ? <Copy className="h-3.5 w-3.5" /> : <Square className="h-3.5 w-3.5" />}
        </button>
      </Hint>
      <Hint text={t("Close window")}>
        <button type="button" className={`${button} hover:bg-red-600 hover:text-white`} aria-label={t("Close window")} onClick={() => run(hostWindow.close)}>
          <X className="h-4 w-4" />
        </button>
      </Hint>
    </header>
  );
}
