// "Add commentary JSON": a dialog that shows the form a commentary file takes (a short example)
// before the file chooser opens, then hands the chosen file to the panel's import.

import { useRef, useState } from "react";
import { Dialog } from "@base-ui/react/dialog";
import { useTranslation } from "../../preferences/i18n";
import { useOpenerFocus } from "../../shared/openerFocus";

/** The example the dialog shows: the file's form, with placeholders in place of real words. */
export const COMMENTARY_FILE_EXAMPLE = `{
  "John 3:16": [
    { "author": "…", "quote": "…", "source": "…" },
    { "author": "…", "quote": "…", "source": "…", "endVerse": 18 }
  ],
  "Romans 8:28": [
    { "author": "…", "quote": "…", "source": "…" }
  ]
}`;

/** The name a saved source takes from its file: the work every quotation comes from when the
 * file quotes one work only, else the file's name without its ".json". */
export function commentarySourceName(fileName: string, text: string): string {
  const plain = fileName.replace(/\.json$/i, "").trim() || fileName;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text.replace(/^\uFEFF+/, ""));
  } catch {
    return plain;
  }
  if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return plain;
  let title: string | null = null;
  for (const entries of Object.values(parsed)) {
    if (!Array.isArray(entries)) return plain;
    for (const entry of entries) {
      const source = entry && typeof entry === "object" && typeof entry.source === "string" ? entry.source.trim() : "";
      if (!source || (title !== null && source !== title)) return plain;
      title = source;
    }
  }
  // Names are kept to 500 bytes by the library; a longer work title leaves the file's name.
  return title !== null && new TextEncoder().encode(title).length <= 500 ? title : plain;
}

const button = "h-8 rounded-lg border border-border px-3 text-sm font-medium hover:bg-accent disabled:opacity-50";

export function CommentaryImportDialog({ disabled, onFile }: { disabled: boolean; onFile: (file: File) => void }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const finalFocus = useOpenerFocus(open);
  return (
    <>
      <button type="button" className={button + " self-start"} disabled={disabled} onClick={() => setOpen(true)}>
        {t("Add commentary JSON")}
      </button>
      <Dialog.Root open={open} onOpenChange={setOpen}>
        <Dialog.Portal>
          <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
          <Dialog.Popup finalFocus={finalFocus} className="fixed left-1/2 top-1/2 z-50 flex max-h-[90vh] w-[min(34rem,95vw)] -translate-x-1/2 -translate-y-1/2 flex-col gap-4 overflow-y-auto rounded-2xl border border-border bg-popover p-6 text-sm text-popover-foreground shadow-2xl" data-commentary-import="">
            <Dialog.Title className="font-display text-xl font-semibold tracking-tight">{t("Add commentary JSON")}</Dialog.Title>
            <Dialog.Description className="text-muted-foreground">
              {t("A commentary file is one JSON object: each key is a verse reference, each value the list of quotations for that verse, with the author, the quotation and the work it comes from. A quotation that runs on to a later verse gives that verse as endVerse.")}
            </Dialog.Description>
            <pre className="overflow-x-auto rounded-lg border border-border bg-muted p-3 font-mono text-xs leading-relaxed" dir="ltr" data-commentary-example="">
              {COMMENTARY_FILE_EXAMPLE}
            </pre>
            <p className="text-muted-foreground">{t("The commentary is named after its work when every quotation comes from one work, else after the file.")}</p>
            <input
              ref={fileInput}
              type="file"
              accept=".json,application/json"
              className="hidden"
              data-testid="commentary-file"
              onChange={(event) => {
                const file = event.target.files?.[0];
                event.target.value = "";
                if (!file) return;
                setOpen(false);
                onFile(file);
              }}
            />
            <div className="flex justify-end gap-2">
              <Dialog.Close className={button}>{t("Cancel")}</Dialog.Close>
              <button type="button" className="h-8 rounded-lg bg-primary px-3 text-sm font-medium text-primary-foreground hover:brightness-110" onClick={() => fileInput.current?.click()}>
                {t("Choose JSON file")}
              </button>
            </div>
          </Dialog.Popup>
        </Dialog.Portal>
      </Dialog.Root>
    </>
  );
}
