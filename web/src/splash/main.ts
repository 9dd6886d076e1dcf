// Entry of splash.html.

import "./splash.css";
import { isNative, listen } from "../native/bridge";
import { cancelStartup, getStartupState, openAppFromSplash } from "../native/commands";
import { readStorage, storageKeys } from "../preferences/storage";
import { startSplash } from "./splash";

startSplash(document, {
  native: isNative(),
  openApp: openAppFromSplash,
  cancelStartup,
  getStartupState,
  listen: (event, handler) => listen(event, handler),
  goHome: () => window.location.assign("/"),
  readPreferences: () => readStorage(storageKeys.appPreferences),
  setTimer: (callback, ms) => window.setTimeout(callback, ms),
  clearTimer: (timer) => window.clearTimeout(timer as number),
});
