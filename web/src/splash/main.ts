// Entry of splash.html.

import "./splash.css";
import { invoke, isNative, listen } from "../native/bridge";
import { readStorage, storageKeys } from "../preferences/storage";
import { startSplash } from "./splash";

startSplash(document, {
  native: isNative(),
  invoke: (command) => invoke(command),
  listen: (event, handler) => listen(event, handler),
  goHome: () => window.location.assign("/"),
  readPreferences: () => readStorage(storageKeys.appPreferences),
  setTimer: (callback, ms) => window.setTimeout(callback, ms),
  clearTimer: (timer) => window.clearTimeout(timer as number),
});
