// The main window's one download controller, for the screens that start downloads.

import { createContext, useContext } from "react";
import type { DownloadController } from "./downloadController";

export const DownloadsContext = createContext<DownloadController | null>(null);

export function useDownloads(): DownloadController {
  const controller = useContext(DownloadsContext);
  if (!controller) throw new Error("useDownloads must be used within the shell");
  return controller;
}
