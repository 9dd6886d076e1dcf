// pdf.js's viewer styles, in the page only while a PDF viewer is shown. Their thousand rules, many
// of them written around :is() so that the engine cannot file them under a class, are tried on
// every element at every style change: kept in the page from the first load of the viewer's code
// (which the shell preloads), they doubled the time the search panel's new rows took to style.

import { useLayoutEffect } from "react";
import viewerStyles from "pdfjs-dist/web/pdf_viewer.css?inline";

let users = 0;
let sheet: HTMLStyleElement | null = null;

/** Puts the viewer's styles in the page while the calling component is mounted (before its first
 *  paint), and takes them out when the last such component goes. */
export function usePdfViewerStyles(): void {
  useLayoutEffect(() => {
    users += 1;
    if (!sheet) {
      sheet = document.createElement("style");
      sheet.dataset.pdfViewerStyles = "";
      sheet.textContent = viewerStyles;
      document.head.appendChild(sheet);
    }
    return () => {
      users -= 1;
      if (users === 0 && sheet) {
        sheet.remove();
        sheet = null;
      }
    };
  }, []);
}
