// "Find in PDF": the search field over the PDF's text layer and the pages that match.

import type { RefObject } from "react";
import { fill, useTranslation } from "../preferences/i18n";
import { MAX_QUERY, type FindStatus } from "./pdfFind";

export interface PdfFindPanelProps {
  field: RefObject<HTMLInputElement | null>;
  query: string;
  onQuery: (query: string) => void;
  found: FindStatus | null;
  error: string;
  onClose: () => void;
  /** A matching page chosen. */
  onHit: (page: number) => void;
}

export function PdfFindPanel({ field, query, onQuery, found, error, onClose, onHit }: PdfFindPanelProps) {
  const { t } = useTranslation();
  return (
    <div role="dialog" aria-label={t("Find in PDF")} className="max-h-72 overflow-auto border-b border-border bg-muted/40 px-3 py-2 text-sm" data-pdf-find>
      <div className="mb-1 flex items-center gap-2">
        <span className="font-medium">{t("Find in PDF")}</span>
        <span className="text-muted-foreground">{t("Search the PDF’s text layer. For scanned pages, use Extract text.")}</span>
        <button type="button" className="ml-auto underline" onClick={onClose}>
          {t("Close")}
        </button>
      </div>
      <input
        ref={field}
        type="search"
        autoFocus
        aria-label={t("Search PDF text")}
        placeholder={t("Search PDF text")}
        maxLength={MAX_QUERY}
        className="w-full rounded border border-border bg-background px-2 py-1"
        value={query}
        onChange={(event) => onQuery(event.target.value)}
        onKeyDown={(event) => event.key === "Escape" && onClose()}
      />
      {error ? (
        <p role="alert">{error}</p>
      ) : found && (
        <>
          <p role="status" className="mt-1 text-muted-foreground">
            {!found.done
              ? fill(t("Pages searched {scanned} / {total}"), { scanned: found.scanned, total: found.total })
              : found.hits.length === 0
                ? t("No matching pages.")
                : `${fill(t("Matching pages {n}"), { n: found.hits.length })}${found.stoppedEarly ? "+" : ""}`}
          </p>
          <ul className="mt-1 flex flex-col gap-1">
            {found.hits.map((hit) => (
              <li key={hit.page}>
                <button
                  type="button"
                  className="w-full rounded px-2 py-1 text-left hover:bg-accent"
                  onClick={() => onHit(hit.page)}
                  data-pdf-hit={hit.page}
                >
                  <span className="font-medium">{fill(t("Page {n}"), { n: hit.page })}</span> <span className="text-muted-foreground">{hit.snippet}</span>
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
