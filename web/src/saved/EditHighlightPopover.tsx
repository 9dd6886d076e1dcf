// "Edit highlight" on the Highlights page: the colour picker for one saved verse, with removal,
// the store's loading and error states, and a save failure kept in the popover.

import { useState } from "react";
import { Popover } from "@base-ui/react/popover";
import { RotateCw } from "lucide-react";
import { errorText } from "../native/errors";
import type { HighlightEntry } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { ColorPicker } from "../reading-settings/ColorPicker";
import { resolve } from "../reading-settings/palette";
import type { HighlightStore } from "../stores/highlightStore";
import { useStore } from "../stores/store";

export function EditHighlightPopover({ entry, store }: { entry: HighlightEntry; store: HighlightStore }) {
  const { t } = useTranslation();
  const state = useStore(store);
  const [open, setOpen] = useState(false);
  const [failure, setFailure] = useState("");
  const reference = `${entry.bookName} ${entry.chapter}:${entry.verse}`;
  const colourName = resolve(entry.color)?.name;
  const unavailable = state.loading || state.saving || !!state.error;

  const apply = async (color: string | null) => {
    setFailure("");
    try {
      if (await store.save(entry, color)) setOpen(false);
    } catch (error) {
      setFailure(`${t("Could not save highlights.")} ${t(errorText(error))}`);
    }
  };

  return (
    <Popover.Root
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (next) setFailure("");
      }}
    >
      <Popover.Trigger
        className="h-8 rounded-lg px-2 text-xs hover:bg-accent"
        aria-label={fill(t("Highlight {reference}, {colour}"), { reference, colour: colourName ? t(colourName) : entry.color })}
        data-edit-highlight=""
      >
        {t("Edit highlight")}
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Positioner sideOffset={6} align="end" className="z-50">
          <Popover.Popup className="flex w-80 flex-col gap-3 rounded-xl border border-border bg-popover p-3 text-sm text-popover-foreground shadow-xl" data-edit-highlight-popover="">
            <div>
              <Popover.Title className="font-semibold" dir={entry.direction === "rtl" ? "rtl" : "ltr"} lang={entry.language}>
                {reference}
              </Popover.Title>
              <Popover.Description className="text-xs text-muted-foreground">{`${entry.abbreviation} · ${t("Edit highlight")}`}</Popover.Description>
            </div>
            {state.loading && <p className="text-xs text-muted-foreground">{t("Loading highlights…")}</p>}
            {state.error && !state.loading && (
              <p className="flex items-center gap-2 text-xs">
                <span className="flex-1">{t("Highlights could not be loaded.")}</span>
                <button type="button" className="flex items-center gap-1 rounded-md border border-border px-2 py-1" onClick={() => void store.reload()}>
                  <RotateCw className="h-3 w-3" aria-hidden />
                  {t("Retry")}
                </button>
              </p>
            )}
            <ColorPicker current={entry.color} disabled={unavailable} onApply={(token) => void apply(token)} />
            <button type="button" className="h-8 self-start rounded-lg border border-border px-2.5 hover:bg-accent disabled:opacity-50" disabled={unavailable} onClick={() => void apply(null)}>
              {t("Remove highlight")}
            </button>
            {failure && (
              <p role="alert" className="rounded-lg bg-red-500/10 px-2 py-1 text-xs text-red-700 dark:text-red-300">
                {failure}
              </p>
            )}
          </Popover.Popup>
        </Popover.Positioner>
      </Popover.Portal>
    </Popover.Root>
  );
}
