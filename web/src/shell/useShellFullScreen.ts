// The shell's full screen: entered and left through the host window (or the document outside the
// host), one change at a time, and left only if the shell entered it.

import { useCallback, useRef, useState } from "react";
import { hostWindow, isNative } from "../native/bridge";
import { notify } from "../shared/notifications";

export function useShellFullScreen() {
  const [fullScreen, setFullScreen] = useState(false);
  const shellDidFullScreen = useRef(false);
  const fullScreenBusy = useRef(false);
  const toggleFullScreen = useCallback(async (enter: boolean) => {
    if (fullScreenBusy.current) return;
    fullScreenBusy.current = true;
    try {
      if (isNative()) {
        const already = await hostWindow.isFullscreen();
        if (enter && !already) {
          await hostWindow.setFullscreen(true);
          shellDidFullScreen.current = true;
        } else if (!enter && shellDidFullScreen.current) {
          await hostWindow.setFullscreen(false);
          shellDidFullScreen.current = false;
        }
      } else if (enter && !document.fullscreenElement) {
        await document.documentElement.requestFullscreen();
        shellDidFullScreen.current = true;
      } else if (!enter && shellDidFullScreen.current && document.fullscreenElement) {
        await document.exitFullscreen();
        shellDidFullScreen.current = false;
      }
      setFullScreen(enter ? true : false);
    } catch {
      notify.error(enter ? "Could not enter full screen." : "Could not exit full screen.");
    } finally {
      fullScreenBusy.current = false;
    }
  }, []);
  return { fullScreen, toggleFullScreen, shellDidFullScreen };
}
