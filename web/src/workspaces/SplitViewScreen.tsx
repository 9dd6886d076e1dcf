// The "Split view" page: one workspace snapshot shown as the tab workspace on the wide layout or
// the two-pane split on the mobile layout, remembered as it changes, saved under names and brought
// back. The page stays mounted while another page shows, so its state lasts the whole session.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Menu } from "@base-ui/react/menu";
import Columns2 from "lucide-react/icons/columns-2";
import LayoutGrid from "lucide-react/icons/layout-grid";
import Loader2 from "lucide-react/icons/loader-circle";
import X from "lucide-react/icons/x";
import type { ReadingPosition, Translation } from "../native/types";
import { readingPositionQueue } from "../native/saveQueue";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { defaultTranslation } from "../preferences/appPreferences";
import { useTranslation } from "../preferences/i18n";
import { readStorage, storageKeys } from "../preferences/storage";
import { useShell } from "../shared/ShellContext";
import { useShellStores } from "../shared/ShellStores";
import { useMobileLayout } from "../shared/useMobileLayout";
import { useNoteEditors } from "../notes/NoteEditors";
import { useStore } from "../stores/store";
import { layoutFromTwoPane, otherTranslationPosition, type LayoutContext } from "./convert";
import { mergePanes, moveTab, openItem, setFlags, setLinked, setRootAxis, SIDE_BY_SIDE_WIDTH, STACK_HEIGHT } from "./layout";
import { emptySnapshot, panesOf, readItemPosition, type SnapshotPosition, type WorkspaceLayout, type WorkspaceSnapshot } from "./model";
import { SavedWorkspacesDialog } from "./SavedWorkspacesDialog";
import { setSplitViewFlags, splitViewFlags, subscribeSplitViewFlags } from "./splitViewFlags";
import { TabWorkspace } from "./TabWorkspace";
import { TwoPaneSplit } from "./TwoPaneSplit";
import { workspaceStore } from "./workspaceStore";
import { reopenedNote } from "./activeNote";
import { errorText } from "../native/errors";

export const REPLACED_MESSAGE = "A saved Bible passage is unavailable. This workspace uses an available passage instead.";
export const UNREADABLE_MESSAGE = "Your last workspace could not be read. A new workspace was opened.";

function hasPassage(translations: readonly Translation[], position: SnapshotPosition | null): boolean {
  const translation = position && translations.find((candidate) => candidate.id === position.translationId);
  const book = translation && translation.books.find((candidate) => candidate.code === position!.bookCode);
  return !!book && book.chapters.includes(position!.chapter);
}

/** Applies a snapshot to the installed library: passages that are gone are replaced (and said so),
 * and on the wide layout an older snapshot without tabs gets its converted layout. */
export function applySnapshot(snapshot: WorkspaceSnapshot, context: LayoutContext, wide: boolean): { snapshot: WorkspaceSnapshot; replaced: boolean } {
  const { translations } = context;
  let replaced = false;
  let primary = snapshot.primary;
  if (primary && !hasPassage(translations, primary)) {
    primary = hasPassage(translations, context.libraryPosition) ? context.libraryPosition : null;
    replaced = true;
  }
  let secondary = snapshot.secondary;
  if (secondary && !hasPassage(translations, secondary)) {
    secondary = otherTranslationPosition(translations, readItemPosition(primary ?? context.libraryPosition));
    replaced = true;
  }
  const next: WorkspaceSnapshot = { ...snapshot, primary, secondary };
  if (wide && !next.tabs) next.tabs = layoutFromTwoPane(next, { ...context, readerPosition: context.readerPosition ?? null });
  return { snapshot: next, replaced };
}

export function SplitViewScreen({ active }: { active: boolean }) {
  const { t } = useTranslation();
  const stores = useShellStores();
  const shell = useShell();
  const preferences = useAppPreferences();
  const mobile = useMobileLayout();
  const editors = useNoteEditors();
  const libraryState = useStore(stores.library);
  const notesState = useStore(stores.notes);
  const { translations, position: libraryPosition } = libraryState.library;
  const ready = !libraryState.loading && !libraryState.error && !notesState.loading && !notesState.error;
  const { defaultBible, bibleLanguage } = preferences;
  const fallback = useMemo(() => defaultTranslation(translations, { defaultBible, bibleLanguage }) ?? null, [translations, defaultBible, bibleLanguage]);

  const [snapshot, setSnapshotState] = useState<WorkspaceSnapshot | null>(null);
  const current = useRef<WorkspaceSnapshot | null>(null);
  const setSnapshot = useCallback((next: WorkspaceSnapshot) => {
    current.current = next;
    setSnapshotState(next);
  }, []);
  const change = useCallback(
    (update: (snapshot: WorkspaceSnapshot) => WorkspaceSnapshot) => {
      if (!current.current) return;
      const next = update(current.current);
      if (next !== current.current) setSnapshot(next);
    },
    [setSnapshot],
  );
  const [revision, setRevision] = useState(0);
  const [message, setMessage] = useState("");
  const [dialogOpen, setDialogOpen] = useState(false);

  const context = useCallback(
    (): LayoutContext => ({ translations, readerPosition: libraryPosition, libraryPosition, defaultTranslation: fallback }),
    [translations, libraryPosition, fallback],
  );
  const apply = useCallback(
    (next: WorkspaceSnapshot, wide: boolean) => {
      const applied = applySnapshot(next, context(), wide);
      if (applied.replaced) setMessage(REPLACED_MESSAGE);
      setSnapshot(applied.snapshot);
      setRevision((value) => value + 1);
      // The two-pane split opens its note again; the tab workspace keeps its notes in tabs.
      const active = applied.snapshot.activeNote;
      if (!wide && active && editors) {
        const found = reopenedNote(active, stores.notes.getSnapshot(), stores.library.getSnapshot().library);
        if ("message" in found) setMessage(found.message);
        else void editors.openNote(found.draft).catch((failure: unknown) => setMessage(errorText(failure)));
      }
    },
    [context, setSnapshot, editors, stores],
  );

  // The workspace starts once the library and the notes are in: the remembered snapshot when
  // resuming is on, else a new one comparing the current passage in two translations.
  const started = useRef(false);
  useEffect(() => {
    if (started.current || !ready || translations.length === 0) return;
    started.current = true;
    const store = workspaceStore();
    const resumed = preferences.resumeWorkspace ? store.initial : null;
    if (preferences.resumeWorkspace && !resumed && readStorage(storageKeys.lastWorkspace) !== null) setMessage(UNREADABLE_MESSAGE);
    // A first workspace takes the toggles as stored in Settings; both stay off until turned on.
    const flags = splitViewFlags();
    apply(resumed ?? { ...emptySnapshot(), linked: flags.linked, syncScrolling: flags.syncScrolling }, !mobile);
  }, [ready, translations.length, preferences.resumeWorkspace, apply, mobile]);

  // The mobile and wide forms share the snapshot; the wide one builds its layout when it first needs one.
  useEffect(() => {
    if (snapshot && !mobile && !snapshot.tabs) setSnapshot({ ...snapshot, tabs: layoutFromTwoPane(snapshot, context()) });
  }, [snapshot, mobile, context, setSnapshot]);

  // Every change is remembered; the page being shown is the snapshot's "open".
  useEffect(() => {
    if (snapshot && ready) workspaceStore().remember({ ...snapshot, open: active });
  }, [snapshot, active, ready]);
  useEffect(() => {
    const flush = () => workspaceStore().flush();
    const onVisibility = () => document.visibilityState === "hidden" && flush();
    window.addEventListener("pagehide", flush);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener("pagehide", flush);
      document.removeEventListener("visibilitychange", onVisibility);
      flush();
    };
  }, []);
  const storeState = useStore(workspaceStore());

  const onLayout = useCallback(
    (layout: WorkspaceLayout) =>
      change((value) => ({ ...value, tabs: layout, linked: layout.linkPassages ?? value.linked, syncScrolling: layout.syncScrolling ?? value.syncScrolling })),
    [change],
  );
  // The linking flags are also kept on their own, as the stored toggles Settings shows; a change
  // made there reaches the workspace showing, and turning linking on there aligns its panes.
  const installed = useRef(translations);
  installed.current = translations;
  const linkedFlag = snapshot?.linked;
  const syncFlag = snapshot?.syncScrolling;
  useEffect(() => {
    if (linkedFlag !== undefined && syncFlag !== undefined) setSplitViewFlags({ linked: linkedFlag, syncScrolling: syncFlag });
  }, [linkedFlag, syncFlag]);
  useEffect(
    () =>
      subscribeSplitViewFlags(() => {
        const { linked, syncScrolling } = splitViewFlags();
        change((value) =>
          value.linked === linked && value.syncScrolling === syncScrolling && (!value.tabs || (!!value.tabs.linkPassages === linked && !!value.tabs.syncScrolling === syncScrolling))
            ? value
            : { ...value, linked, syncScrolling, tabs: value.tabs && setFlags(setLinked(value.tabs, linked, installed.current), { syncScrolling }) },
        );
      }),
    [change],
  );

  const { library } = stores;
  const onFocusedPosition = useCallback((position: ReadingPosition) => library.remember(position), [library]);

  /** The current snapshot after every pending save has landed. */
  const capture = useCallback(async (): Promise<WorkspaceSnapshot | null> => {
    await editors?.flush?.();
    await readingPositionQueue.settled();
    return current.current ? { ...current.current, open: true } : null;
  }, [editors]);
  const restore = useCallback(
    async (saved: WorkspaceSnapshot) => {
      await editors?.flush?.();
      await stores.notes.reload().catch(() => {});
      apply(saved, !mobile);
      shell.navigate("Split view");
    },
    [editors, stores.notes, apply, mobile, shell],
  );

  const splitCommand = () =>
    change((value) => {
      if (!value.tabs) return value;
      const layout = value.tabs;
      if (panesOf(layout.root).length > 1) return { ...value, tabs: mergePanes(layout) };
      const pane = panesOf(layout.root)[0];
      const body = document.querySelector(`[data-pane="${CSS.escape(pane.id)}"] [data-pane-body]`)?.getBoundingClientRect();
      const size = { width: body?.width ?? 0, height: body?.height ?? 0 };
      const inactive = pane.tabs.find((tab) => tab.id !== pane.active);
      if (!inactive) {
        const position = readItemPosition(libraryPosition);
        return { ...value, tabs: openItem(layout, { item: { kind: "bible", position }, title: "Bible", beside: true, paneId: pane.id, size }) };
      }
      const edge = size.width >= SIDE_BY_SIDE_WIDTH ? "right" : size.height >= STACK_HEIGHT ? "bottom" : null;
      return edge ? { ...value, tabs: moveTab(layout, { tab: inactive.id, paneId: pane.id, edge }) } : value;
    });

  if (!snapshot) {
    return (
      <div className="grid flex-1 place-items-center p-8 text-sm text-muted-foreground">
        <span className="flex items-center gap-2">
          <Loader2 className="h-4 w-4 animate-spin" aria-hidden />
          {t(ready && translations.length === 0 ? "No Bibles in your library yet." : "Loading workspace…")}
        </span>
      </div>
    );
  }

  const menuItem = "flex w-full cursor-default items-center rounded-lg px-3 py-1.5 text-left text-sm outline-none data-[disabled]:opacity-40 data-[highlighted]:bg-accent";
  const toolButton = "flex h-8 items-center gap-1.5 rounded-lg px-2.5 text-sm text-muted-foreground hover:bg-accent hover:text-foreground";
  return (
    <div className="flex min-h-0 flex-1 flex-col" data-split-view="">
      {!mobile && (
        <div className="flex h-11 shrink-0 items-center gap-1 px-3">
          <h1 className="flex-1 font-display text-lg font-semibold tracking-tight">{t("Split view")}</h1>
          <button type="button" className={toolButton} onClick={() => setDialogOpen(true)}>
            <LayoutGrid className="h-4 w-4" aria-hidden />
            {t("Workspaces")}
          </button>
          <Menu.Root>
            <Menu.Trigger className={toolButton}>
              <Columns2 className="h-4 w-4" aria-hidden />
              {t("Layout")}
            </Menu.Trigger>
            <Menu.Portal>
              <Menu.Positioner align="end" sideOffset={4} className="z-50">
                <Menu.Popup className="min-w-56 rounded-xl border border-border bg-popover p-1 text-popover-foreground shadow-xl outline-none">
                  <Menu.Item className={menuItem} onClick={() => change((value) => (value.tabs ? { ...value, direction: "horizontal", tabs: setRootAxis(value.tabs, "horizontal") } : value))}>
                    {t("Horizontal · side by side")}
                  </Menu.Item>
                  <Menu.Item className={menuItem} onClick={() => change((value) => (value.tabs ? { ...value, direction: "vertical", tabs: setRootAxis(value.tabs, "vertical") } : value))}>
                    {t("Vertical · stacked")}
                  </Menu.Item>
                  <Menu.Item className={menuItem} onClick={() => change((value) => ({ ...value, direction: "auto" }))}>
                    {t("Automatic")}
                  </Menu.Item>
                  <Menu.Separator className="my-1 h-px bg-border" />
                  <Menu.Item className={menuItem} onClick={splitCommand}>
                    {t(snapshot.tabs && panesOf(snapshot.tabs.root).length > 1 ? "Merge panes" : "Split")}
                  </Menu.Item>
                </Menu.Popup>
              </Menu.Positioner>
            </Menu.Portal>
          </Menu.Root>
          <button type="button" className="grid h-8 w-8 place-items-center rounded-lg text-muted-foreground hover:bg-accent hover:text-foreground" aria-label={t("Close split view")} title={t("Close split view")} onClick={() => shell.navigate("Bible")}>
            <X className="h-4 w-4" />
          </button>
        </div>
      )}
      {storeState.error && (
        <p role="status" className="mx-3 mb-1 text-sm text-muted-foreground">
          {t(storeState.error)}
        </p>
      )}
      {mobile ? (
        <>
          {message && (
            <div role="status" className="mx-3 mb-1 flex items-center gap-2 rounded-xl border border-border bg-muted px-3 py-2 text-sm">
              <span className="flex-1">{t(message)}</span>
              <button type="button" aria-label={t("Dismiss")} onClick={() => setMessage("")}>
                <X className="h-4 w-4" />
              </button>
            </div>
          )}
          <TwoPaneSplit
            snapshot={snapshot}
            onChange={change}
            active={active}
            translations={translations}
            library={stores.library}
            highlights={stores.highlights}
            notes={stores.notes}
            onPrimaryPosition={onFocusedPosition}
            onOpenCatalog={() => shell.navigate("Catalog")}
            onOpenSettings={() => shell.openSettings("Reading")}
            onMessage={setMessage}
            revision={revision}
          />
        </>
      ) : (
        snapshot.tabs && (
          <TabWorkspace
            key={revision}
            layout={snapshot.tabs}
            onChange={onLayout}
            active={active}
            translations={translations}
            library={stores.library}
            highlights={stores.highlights}
            notes={stores.notes}
            onFocusedPosition={onFocusedPosition}
            onOpenCatalog={() => shell.navigate("Catalog")}
            onOpenSettings={() => shell.openSettings("Reading")}
            message={message}
            onMessage={setMessage}
          />
        )
      )}
      <SavedWorkspacesDialog open={dialogOpen} onClose={() => setDialogOpen(false)} store={workspaceStore()} capture={capture} onRestore={(saved) => void restore(saved).then(() => setDialogOpen(false))} />
    </div>
  );
}
