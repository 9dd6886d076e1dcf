// The PDF viewer's toolbar: the page field, the pages panel, the view mode, find, zoom, text
// extraction and the highlight controls.

import { useState, type Dispatch, type SetStateAction } from "react";
import { Menu } from "@base-ui/react/menu";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { useTranslation } from "../preferences/i18n";
import { pageNumberOf } from "./pdfFind";
import { clampZoom, ZOOM_STEP } from "./pdfGestures";

export interface PdfToolbarProps {
  numPages: number;
  page: number;
  onGoToPage: (page: number) => void;
  pagesOpen: boolean;
  onTogglePages: () => void;
  onFind: () => void;
  zoom: number;
  setZoom: Dispatch<SetStateAction<number>>;
  onExtract: () => void;
  pageHighlightsOpen: boolean;
  onTogglePageHighlights: () => void;
}

export function PdfToolbar({ numPages, page, onGoToPage, pagesOpen, onTogglePages, onFind, zoom, setZoom, onExtract, pageHighlightsOpen, onTogglePageHighlights }: PdfToolbarProps) {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const showHighlights = preferences.showPdfHighlights;
  const [pageField, setPageField] = useState<string | null>(null);
  const [pageError, setPageError] = useState("");
  const submitPage = () => {
    if (pageField === null) return;
    const number = pageNumberOf(pageField, numPages);
    if (number === null) return setPageError(t("Enter a page number within this PDF."));
    setPageError("");
    setPageField(null);
    onGoToPage(number);
  };
  return (
  <div className="flex flex-wrap items-center gap-2 border-b border-border px-3 py-2 text-sm" role="toolbar" aria-label={t("PDF tools")}>
    <form
      className="flex items-center gap-1"
      onSubmit={(event) => {
        event.preventDefault();
        submitPage();
      }}
    >
      <input
        aria-label={t("Go to page")}
        inputMode="numeric"
        className="rounded border border-border bg-background px-1 text-right tabular-nums"
        style={{ width: `${String(numPages).length + 1.5}ch` }}
        maxLength={String(numPages).length}
        value={pageField ?? String(page)}
        onFocus={(event) => event.target.select()}
        onChange={(event) => {
          setPageError("");
          setPageField(event.target.value);
        }}
        onBlur={() => {
          if (!pageError) setPageField(null);
        }}
        data-pdf-page-field
      />
      <span>{`/ ${numPages}`}</span>
    </form>
    {pageError && <span role="alert" className="text-destructive">{pageError}</span>}
    <button type="button" className="rounded border border-border px-2" onClick={onTogglePages} aria-expanded={pagesOpen}>
      {t("Pages")}
    </button>
    <Menu.Root>
      <Menu.Trigger className="rounded border border-border px-2">{t("View")}</Menu.Trigger>
      <Menu.Portal>
        <Menu.Positioner sideOffset={4} className="z-50">
          <Menu.Popup className="min-w-44 rounded-lg border border-border bg-popover p-1 text-sm text-popover-foreground shadow-xl outline-none">
            <Menu.RadioGroup value={preferences.pdfNavigation} onValueChange={(value) => preferences.update({ pdfNavigation: value === "single" ? "single" : "continuous" })}>
              {(["continuous", "single"] as const).map((mode) => (
                <Menu.RadioItem key={mode} value={mode} closeOnClick className="flex cursor-default items-center gap-2 rounded px-2 py-1 outline-none data-[highlighted]:bg-accent">
                  <span className="w-3">
                    <Menu.RadioItemIndicator>✓</Menu.RadioItemIndicator>
                  </span>
                  {mode === "single" ? t("Single page") : t("Continuous scroll")}
                </Menu.RadioItem>
              ))}
            </Menu.RadioGroup>
          </Menu.Popup>
        </Menu.Positioner>
      </Menu.Portal>
    </Menu.Root>
    <button type="button" className="rounded border border-border px-2" onClick={onFind}>
      {t("Find in PDF")}
    </button>
    <button type="button" className="rounded border border-border px-2" onClick={() => setZoom((z) => clampZoom(z / ZOOM_STEP))}>
      {t("Zoom out")}
    </button>
    <button type="button" className="rounded border border-border px-2" onClick={() => setZoom(1)}>
      {`${Math.round(zoom * 100)} %`}
    </button>
    <button type="button" className="rounded border border-border px-2" onClick={() => setZoom((z) => clampZoom(z * ZOOM_STEP))}>
      {t("Zoom in")}
    </button>
    <button type="button" className="rounded border border-border px-2" onClick={onExtract}>
      {t("Extract text")}
    </button>
    <button type="button" className="rounded border border-border px-2" aria-expanded={pageHighlightsOpen} onClick={onTogglePageHighlights}>
      {t("Page highlights")}
    </button>
    <button type="button" className="rounded border border-border px-2" onClick={() => preferences.update({ showPdfHighlights: !showHighlights })}>
      {showHighlights ? t("Hide highlights") : t("Show highlights")}
    </button>
  </div>
  );
}
