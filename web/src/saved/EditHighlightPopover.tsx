// "Edit highlight" on the Highlights page: the colour picker for one saved verse, with removal,
// the store's loading and error states, and a save failure kept in the popover. One popover
// serves every row: each row's trigger hands it its verse.

import { useState } from "react";
import { Popover } from "@base-ui/react/popover";
import RotateCw from "lucide-react/icons/rotate-cw";
import { errorText } from "../native/errors";
import type { HighlightEntry } from "../native/types";
import { useTranslation } from "../preferences/i18n";
import { ColorPicker } from "../reading-settings/ColorPicker";
import type { HighlightStore } from "../stores/highlightStore";
import { useStore } from "../stores/store";

export function EditHighlightPopover({ handle, store }: { handle: Popover.Handle<HighlightEntry>; store: HighlightStore }) {
  const [failure, setFailure] = useState("");
  return (
    <Popover.Root handle={handle} onOpenChange={() => setFailure("")}>
      {({ payload }) =>
        payload && (
          <Popover.Portal>
            <Popover.Positioner sideOffset={6} align="end" className="z-50">
              <Popover.Popup className="flex w-80 flex-col gap-3 rounded-xl border border-border bg-popover p-3 text-sm text-popover-foreground shadow-xl" data-edit-highlight-popover="">
                <EditHighlight entry={payload} store={store} failure={failure} onFailure={setFailure} onDone={() => handle.close()} />
              </Popover.Popup>
            </Popover.Positioner>
          </Popover.Portal>
        )
      }
    </Popover.Root>
  );
}

function EditHighlight(props: { entry: HighlightEntry; store: HighlightStore; failure: string; onFailure: (text: string) => void; onDone: () => void }) {
  const { entry, store } = props;
  const { t } = useTranslation();
  const state = useStore(store);
  const unavailable = state.loading || state.saving || !!state.error;
  const apply = async (color: string | null) => {
    props.onFailure("");
    try {
      if (await store.save(entry, color)) props.onDone();
    } catch (error) {
      props.onFailure(`${t("Could not save highlights.")} ${t(errorText(error))}`);
    }
  };
  return (
    <>
      <div>
        <Popover.Title className="font-semibold" dir={entry.direction === "rtl" ? "rtl" : "ltr"} lang={entry.language}>
          {`${entry.bookName} ${entry.chapter}:${entry.verse}`}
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
      {props.failure && (
        <p role="alert" className="rounded-lg bg-red-500/10 px-2 py-1 text-xs text-red-700 dark:text-red-300">
          {props.failure}
        </p>
      )}
    </>
  );
}
