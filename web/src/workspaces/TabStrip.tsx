// A pane's strip of tabs: labels, icons, keyboard moves between tabs, scrolling when they
// overflow, and tabs dragged out or dropped in.

import { useEffect, useLayoutEffect, useRef, useState, type DragEvent, type KeyboardEvent as ReactKeyboardEvent } from "react";
import BookOpen from "lucide-react/icons/book-open";
import ChevronLeft from "lucide-react/icons/chevron-left";
import ChevronRight from "lucide-react/icons/chevron-right";
import FileText from "lucide-react/icons/file-text";
import NotebookText from "lucide-react/icons/notebook-text";
import Telescope from "lucide-react/icons/telescope";
import X from "lucide-react/icons/x";
import type { StudyResourceItem } from "../documents/ResourcesPanel";
import type { Translation } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import type { ItemPosition, StudyTool, WorkspaceItem, WorkspaceTab } from "./model";
import { DRAG_TYPE } from "./workspaceDrop";

function bookName(translations: readonly Translation[], position: ItemPosition): string {
  const translation = translations.find((candidate) => candidate.id === position.translationId);
  return translation?.books.find((book) => book.code === position.bookCode)?.name ?? position.bookCode;
}

const TOOL_LABELS: Record<StudyTool, string> = { commentaries: "Commentaries", references: "Cross-references", compare: "Compare", strongs: "Strong’s" };

/** The label a tab shows: the item's own label, except that a stored title wins over the bare
 * "Bible" or "Resources". */
export function tabLabel(
  tab: WorkspaceTab,
  translations: readonly Translation[],
  t: (text: string) => string,
  resources: readonly StudyResourceItem[] = [],
  noteTitle: (item: Extract<WorkspaceItem, { kind: "note" }>) => string = () => "",
): string {
  const item = tab.item;
  let label: string;
  switch (item.kind) {
    case "bible": {
      const translation = item.position && translations.find((candidate) => candidate.id === item.position!.translationId);
      label = item.position && translation ? `${translation.abbreviation} · ${bookName(translations, item.position)} ${item.position.chapter}` : t("Bible");
      break;
    }
    case "study": {
      label = item.position ? `${t(TOOL_LABELS[item.tool])} · ${bookName(translations, item.position)} ${item.position.chapter}` : t(TOOL_LABELS[item.tool]);
      break;
    }
    case "resource":
      label = resources.find((resource) => resource.id === item.resourceId)?.name ?? t("Resources");
      break;
    case "note":
      label = noteTitle(item) || tab.title || t("Untitled note");
      break;
    case "notes":
      label = t("Notes");
      break;
    case "videos":
      label = `${t("Videos")} · ${item.bookCode}`;
      break;
  }
  return (label === t("Bible") || label === t("Resources")) && tab.title ? tab.title : label;
}


export function TabStrip({
  tabs,
  active,
  label,
  onActivate,
  onClose,
  onDropTab,
  onTabMenu,
}: {
  tabs: WorkspaceTab[];
  active: string | null;
  label: (tab: WorkspaceTab) => string;
  onActivate: (tabId: string) => void;
  onClose: (tabId: string) => void;
  onDropTab: (event: DragEvent, before?: string) => void;
  /** The tab's own menu, asked for at a point of the window. */
  onTabMenu?: (tabId: string, x: number, y: number) => void;
}) {
  const { t } = useTranslation();
  const strip = useRef<HTMLDivElement>(null);
  const [overflow, setOverflow] = useState(false);
  useLayoutEffect(() => {
    const element = strip.current;
    if (!element) return;
    const measure = () => setOverflow(element.scrollWidth > element.clientWidth + 1);
    measure();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : null;
    observer?.observe(element);
    return () => observer?.disconnect();
  }, [tabs.length]);
  // The active tab stays in view, with a small margin.
  useEffect(() => {
    const element = strip.current;
    const tab = active && element?.querySelector<HTMLElement>(`[data-tab-id="${CSS.escape(active)}"]`);
    if (!element || !tab) return;
    if (tab.offsetLeft - 4 < element.scrollLeft) element.scrollLeft = tab.offsetLeft - 4;
    else if (tab.offsetLeft + tab.offsetWidth + 4 > element.scrollLeft + element.clientWidth) element.scrollLeft = tab.offsetLeft + tab.offsetWidth + 4 - element.clientWidth;
  }, [active]);
  const scrollBy = (direction: -1 | 1) => {
    const element = strip.current;
    if (element) element.scrollLeft += direction * Math.max(120, element.clientWidth * 0.7);
  };
  const onKeyDown = (event: ReactKeyboardEvent, index: number) => {
    let next: number | null = null;
    if (event.key === "ArrowRight") next = (index + 1) % tabs.length;
    else if (event.key === "ArrowLeft") next = (index - 1 + tabs.length) % tabs.length;
    else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = tabs.length - 1;
    else if (event.key === "Delete") {
      event.preventDefault();
      onClose(tabs[index].id);
      return;
    }
    if (next === null) return;
    event.preventDefault();
    onActivate(tabs[next].id);
    strip.current?.querySelector<HTMLElement>(`[data-tab-id="${CSS.escape(tabs[next].id)}"]`)?.focus();
  };
  return (
    <div className="flex min-w-0 flex-1 items-center">
      {overflow && (
        <button type="button" className="grid h-7 w-6 place-items-center text-muted-foreground" aria-label={t("Scroll tabs left")} onClick={() => scrollBy(-1)}>
          <ChevronLeft className="h-4 w-4" />
        </button>
      )}
      <div
        ref={strip}
        role="tablist"
        aria-label={t("Open study items")}
        className="flex min-w-0 flex-1 items-center gap-0.5 overflow-x-auto py-1 [scrollbar-width:none]"
        onWheel={(event) => {
          const element = strip.current;
          if (!element || element.scrollWidth <= element.clientWidth || event.deltaY === 0) return;
          element.scrollLeft += event.deltaMode === 1 ? event.deltaY * 16 : event.deltaMode === 2 ? event.deltaY * element.clientWidth : event.deltaY;
        }}
        onDragOver={(event) => {
          if (event.dataTransfer.types.includes(DRAG_TYPE)) event.preventDefault();
        }}
        onDrop={(event) => {
          const under = (event.target as Element).closest<HTMLElement>("[data-tab-id]");
          onDropTab(event, under?.dataset.tabId);
        }}
      >
        {tabs.map((tab, index) => {
          const text = label(tab);
          const selected = tab.id === active;
          return (
            <div
              key={tab.id}
              className={`group flex h-8 max-w-56 shrink-0 items-center gap-1 rounded-lg px-2 text-sm ${selected ? "bg-accent font-medium text-foreground" : "text-muted-foreground hover:bg-accent/60"}`}
              draggable
              onContextMenu={(event) => {
                if (!onTabMenu) return;
                event.preventDefault();
                event.stopPropagation();
                // The menu key gives no pointer position: the menu opens under the tab.
                const box = event.currentTarget.getBoundingClientRect();
                const keyboard = event.clientX === 0 && event.clientY === 0;
                onTabMenu(tab.id, keyboard ? box.left : event.clientX, keyboard ? box.bottom : event.clientY);
              }}
              onDragStart={(event) => {
                event.dataTransfer.setData(DRAG_TYPE, JSON.stringify({ tabId: tab.id }));
                event.dataTransfer.setData("text/plain", text);
                event.dataTransfer.effectAllowed = "move";
              }}
            >
              <button
                type="button"
                role="tab"
                id={`workspace-tab-${tab.id}`}
                data-tab-id={tab.id}
                aria-selected={selected}
                aria-controls={`workspace-content-${tab.id}`}
                tabIndex={selected ? 0 : -1}
                className="flex min-w-0 items-center gap-1.5 outline-none focus-visible:underline"
                onClick={() => onActivate(tab.id)}
                onKeyDown={(event) => onKeyDown(event, index)}
                title={text}
              >
                <TabIcon kind={tab.item.kind} />
                <span className="truncate">{text}</span>
              </button>
              <button type="button" className="grid h-5 w-5 shrink-0 place-items-center rounded opacity-60 hover:bg-background hover:opacity-100" aria-label={fill(t("Close {title}"), { title: text })} onClick={() => onClose(tab.id)}>
                <X className="h-3 w-3" />
              </button>
            </div>
          );
        })}
      </div>
      {overflow && (
        <button type="button" className="grid h-7 w-6 place-items-center text-muted-foreground" aria-label={t("Scroll tabs right")} onClick={() => scrollBy(1)}>
          <ChevronRight className="h-4 w-4" />
        </button>
      )}
    </div>
  );
}

function TabIcon({ kind }: { kind: WorkspaceItem["kind"] }) {
  const Icon = kind === "study" ? Telescope : kind === "resource" ? FileText : kind === "note" || kind === "notes" ? NotebookText : BookOpen;
  return <Icon className="h-3.5 w-3.5 shrink-0" aria-hidden />;
}
