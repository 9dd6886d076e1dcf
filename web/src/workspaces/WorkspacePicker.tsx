// The "Add to workspace" picker.

import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import GripVertical from "lucide-react/icons/grip-vertical";
import type { StudyResourceItem } from "../documents/ResourcesPanel";
import type { Note, Translation } from "../native/types";
import { newDraftKey } from "../notes/editorDraft";
import { useStudyToolsOffered } from "../study/passage/studyOffer";
import { fill, useTranslation } from "../preferences/i18n";
import type { ItemPosition, WorkspaceItem } from "./model";
import { DRAG_TYPE } from "./workspaceDrop";

export type PickerList = "Bibles" | "Notes" | "Resources" | "Study tools";
const PICKER_LISTS: ReadonlyArray<{ list: PickerList; search: string }> = [
  { list: "Bibles", search: "Search Bibles or books" },
  { list: "Notes", search: "Search notes" },
  { list: "Resources", search: "Search resources" },
  { list: "Study tools", search: "Search study tools" },
];

interface PickerRow {
  key: string;
  title: string;
  detail?: string;
  item: WorkspaceItem;
  /** The stored tab title; the label the tab computes is shown when it is the bare kind. */
  tabTitle: string;
  attributes?: Record<string, string>;
  /** A translation's row: its "Books" toggle, open or not. */
  books?: { translationId: number; open: boolean };
  /** A book's row under its translation. */
  book?: true;
}

/** The "Add to workspace" picker: one list at a time, each with its search; every row opens its
 * item, beside the pane too once it has tabs, and can be dragged into the workspace. */
export function WorkspacePicker({
  anchor,
  initialList,
  translations,
  resources,
  resourcesError,
  notes,
  position,
  studyPosition,
  canBeside,
  onPick,
  onBrowseBibles,
  onClose,
}: {
  anchor: HTMLElement;
  initialList: PickerList;
  translations: readonly Translation[];
  resources: readonly StudyResourceItem[] | null;
  resourcesError: string;
  notes: readonly Note[];
  /** Where a translation opens: the same book and chapter when it has them. */
  position: (translation: Translation) => ItemPosition | null;
  /** Where study tools open: the passage the pane (or the focused pane) reads. */
  studyPosition: ItemPosition | null;
  canBeside: boolean;
  onPick: (item: WorkspaceItem, title: string, beside: boolean) => void;
  onBrowseBibles: () => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const studyTools = useStudyToolsOffered();
  const [list, setList] = useState<PickerList>(initialList);
  const [query, setQuery] = useState("");
  const box = useRef<HTMLDivElement>(null);
  const rect = anchor.getBoundingClientRect();
  useEffect(() => {
    const onDown = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node) && !anchor.contains(event.target as Node)) onClose();
    };
    document.addEventListener("pointerdown", onDown);
    return () => document.removeEventListener("pointerdown", onDown);
  }, [anchor, onClose]);
  useEffect(() => {
    box.current?.querySelector<HTMLInputElement>("input")?.focus();
  }, [list]);
  // Closed with the focus inside (Escape, a choice), the focus goes back to the button that opened
  // it, unless what was chosen has taken it.
  useEffect(() => {
    const element = box.current;
    return () => {
      const at = document.activeElement;
      if (anchor.isConnected && (!at || at === document.body || element?.contains(at))) anchor.focus();
    };
  }, [anchor]);

  // The key a new note started from this picker saves its draft under.
  const [newNoteKey] = useState(newDraftKey);
  const [toggledBooks, setToggledBooks] = useState<ReadonlySet<number>>(() => new Set());
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  const matches = (text: string) => words.every((word) => text.toLowerCase().includes(word));
  const rows: PickerRow[] = (() => {
    switch (list) {
      case "Bibles":
        // A translation's books show under it when its "Books" toggle is on; when the search
        // matches only books, they show open until the toggle shuts them.
        return translations.flatMap((translation): PickerRow[] => {
          const own = matches(`${translation.name} ${translation.abbreviation}`);
          const books = translation.books.map((book) => {
            const title = `${translation.abbreviation} · ${book.name}`;
            const chapter = book.chapters.find((number) => number > 0) ?? 1;
            return { key: `book-${translation.id}-${book.code}`, title, item: { kind: "bible", position: { translationId: translation.id, bookCode: book.code, chapter } }, tabTitle: "Bible", book: true } satisfies PickerRow;
          });
          const matching = own ? books : books.filter((row) => matches(row.title));
          if (!own && matching.length === 0) return [];
          const toggled = toggledBooks.has(translation.id);
          const open = own ? toggled : !toggled;
          const row: PickerRow = {
            key: `bible-${translation.id}`,
            title: translation.name,
            detail: translation.abbreviation,
            item: { kind: "bible", position: position(translation) },
            tabTitle: "Bible",
            attributes: { "data-pick-translation": translation.abbreviation },
            books: { translationId: translation.id, open },
          };
          return [row, ...(open ? matching : [])];
        });
      case "Notes":
        return [
          { key: "note-new", title: t("New note"), item: { kind: "note", noteId: null, draftKey: newNoteKey }, tabTitle: "" },
          { key: "notes", title: t("Browse notes"), item: { kind: "notes" }, tabTitle: "Notes" },
          ...notes.map((note) => ({
            key: `note-${note.id}`,
            title: note.title.trim() || t("Untitled note"),
            item: { kind: "note", noteId: note.id, draftKey: `workspace-note-${note.id}` } as WorkspaceItem,
            tabTitle: note.title,
          })),
        ];
      case "Resources":
        return [
          { key: "resource-choose", title: t("Add or open resource"), item: { kind: "resource", resourceId: null, section: 0 }, tabTitle: "Resources" },
          ...(resources ?? []).map((resource) => ({
            key: `resource-${resource.id}`,
            title: resource.name,
            detail: resource.format.toUpperCase(),
            item: { kind: "resource", resourceId: resource.id, section: 0 } as WorkspaceItem,
            tabTitle: resource.name,
          })),
        ];
      case "Study tools":
        return (
          [
            ["commentaries", "Commentaries"],
            ["references", "Cross-references"],
            ["strongs", "Strong’s"],
            ["compare", "Compare versions"],
          ] as const
        )
          .filter(([tool]) => studyTools.includes(tool))
          .map(([tool, label]) => ({ key: tool, title: t(label), item: { kind: "study", position: studyPosition, tool }, tabTitle: "Passage study" }));
    }
  })();
  const shown = list === "Bibles" ? rows : rows.filter((row) => matches(`${row.title} ${row.detail ?? ""}`));
  const search = PICKER_LISTS.find((entry) => entry.list === list)!.search;
  const empty = list === "Bibles" && translations.length === 0;
  return createPortal(
    <div
      ref={box}
      role="dialog"
      aria-label={t("Add to workspace")}
      className="fixed z-50 w-80 rounded-xl border border-border bg-popover p-2 text-sm text-popover-foreground shadow-xl"
      style={{ top: rect.bottom + 4, left: Math.max(8, Math.min(rect.left, window.innerWidth - 328)) }}
      onKeyDown={(event) => {
        if (event.key === "Escape") onClose();
      }}
    >
      <div role="tablist" aria-label={t("Add to workspace")} className="mb-2 flex gap-0.5">
        {PICKER_LISTS.map((entry) => (
          <button
            key={entry.list}
            type="button"
            role="tab"
            aria-selected={entry.list === list}
            className="flex-auto whitespace-nowrap rounded-lg px-1.5 py-1 text-xs aria-selected:bg-accent aria-selected:font-medium"
            onClick={() => {
              setList(entry.list);
              setQuery("");
            }}
          >
            {t(entry.list)}
          </button>
        ))}
      </div>
      <input
        className="mb-2 h-8 w-full rounded-lg border border-border bg-background px-2"
        placeholder={t(search)}
        aria-label={t(search)}
        value={query}
        onChange={(event) => {
          // A new search starts with its own books open or shut.
          setQuery(event.target.value);
          setToggledBooks(new Set());
        }}
      />
      {empty && (
        <div className="flex flex-col items-start gap-2 px-1 py-2">
          <p className="text-muted-foreground">{t("No Bibles in your library yet.")}</p>
          <button type="button" className="rounded-lg border border-border px-2 py-1 hover:bg-accent" onClick={onBrowseBibles}>
            {t("Browse Bibles")}
          </button>
        </div>
      )}
      {!empty && shown.length === 0 && <p className="px-1 py-2 text-muted-foreground">{t("No matches.")}</p>}
      {list === "Resources" && resourcesError && <p className="px-1 py-1 text-muted-foreground">{resourcesError}</p>}
      {list === "Resources" && resources?.length === 0 && words.length === 0 && <p className="px-1 py-1 text-muted-foreground">{t("No saved resources yet.")}</p>}
      {list === "Notes" && notes.length === 0 && words.length === 0 && <p className="px-1 py-1 text-muted-foreground">{t("No saved notes yet.")}</p>}
      <ul className="max-h-72 overflow-y-auto">
        {shown.map((row) => (
          <li key={row.key} className="flex items-center gap-1">
            <span
              draggable
              role="button"
              tabIndex={-1}
              aria-label={fill(t("Drag into workspace · {title}"), { title: row.title })}
              title={fill(t("Drag into workspace · {title}"), { title: row.title })}
              className="grid h-8 w-5 shrink-0 cursor-grab place-items-center text-muted-foreground"
              onDragStart={(event) => {
                event.dataTransfer.setData(DRAG_TYPE, JSON.stringify({ item: row.item, title: row.tabTitle }));
                event.dataTransfer.setData("text/plain", row.title);
                event.dataTransfer.effectAllowed = "copy";
              }}
            >
              <GripVertical className="h-3.5 w-3.5" aria-hidden />
            </span>
            <button type="button" className={`flex min-w-0 flex-1 flex-col rounded-lg py-1.5 pr-2 text-left hover:bg-accent ${row.book ? "pl-6" : "pl-2"}`} onClick={() => onPick(row.item, row.tabTitle, false)} {...row.attributes}>
              <span className="truncate">{row.title}</span>
              {row.detail && <span className="text-xs text-muted-foreground">{row.detail}</span>}
            </button>
            {row.books && (
              <button
                type="button"
                className="shrink-0 rounded-lg px-2 py-1 text-xs hover:bg-accent aria-expanded:bg-accent"
                aria-expanded={row.books.open}
                aria-label={`${t("Books")} · ${row.title}`}
                onClick={() => {
                  const id = row.books!.translationId;
                  setToggledBooks((current) => {
                    const next = new Set(current);
                    if (!next.delete(id)) next.add(id);
                    return next;
                  });
                }}
              >
                {t("Books")}
              </button>
            )}
            {canBeside && (
              <button type="button" className="shrink-0 rounded-lg px-2 py-1 text-xs hover:bg-accent" onClick={() => onPick(row.item, row.tabTitle, true)}>
                {t("Open beside")}
              </button>
            )}
          </li>
        ))}
      </ul>
    </div>,
    document.body,
  );
}
