// The command palette (Ctrl or ⌘ with K): the fixed actions of paletteActions, translated. The
// chosen action runs after the palette has closed.

import { useEffect, useMemo } from "react";
import {
  KBarAnimator,
  KBarPortal,
  KBarPositioner,
  KBarResults,
  KBarSearch,
  useKBar,
  useMatches,
  useRegisterActions,
  type Action,
} from "kbar";
import { isNative } from "../native/bridge";
import { useTranslation } from "../preferences/i18n";
import { paletteActions, type PaletteTargets } from "./paletteActions";

export function CommandPalette({ targets, disabled }: { targets: Omit<PaletteTargets, "t" | "native">; disabled: boolean }) {
  const { t } = useTranslation();
  const { query } = useKBar();
  const actions = useMemo<Action[]>(
    () =>
      paletteActions({ ...targets, t, native: isNative() }).map((action) => ({
        id: action.id,
        name: action.id.startsWith("theme-") ? action.name : t(action.name),
        subtitle: action.subtitle === undefined ? undefined : action.id.startsWith("theme-") ? action.subtitle : t(action.subtitle),
        section: t(action.section),
        perform: () => {
          window.setTimeout(action.run, 0);
        },
      })),
    [targets, t],
  );
  useRegisterActions(actions, [actions]);

  useEffect(() => {
    query.disable(disabled);
  }, [disabled, query]);

  return (
    <KBarPortal>
      <KBarPositioner className="z-50 bg-black/30 p-4">
        <KBarAnimator className="w-full max-w-xl overflow-hidden rounded-2xl border border-border bg-popover text-popover-foreground shadow-2xl">
          <KBarSearch
            aria-label={t("Search study and commands")}
            maxLength={200}
            defaultPlaceholder={t(isNative() ? "Search Bibles, notes, resources, or commands…" : "Search commands…")}
            className="h-12 w-full border-b border-border bg-transparent px-4 text-base outline-none placeholder:text-muted-foreground"
          />
          <PaletteResults />
        </KBarAnimator>
      </KBarPositioner>
    </KBarPortal>
  );
}

function PaletteResults() {
  const { results } = useMatches();
  return (
    <KBarResults
      items={results}
      maxHeight={420}
      onRender={({ item, active }) =>
        typeof item === "string" ? (
          <div className="px-4 pt-3 pb-1 text-xs font-medium uppercase tracking-wide text-muted-foreground">{item}</div>
        ) : (
          <div className={`flex cursor-pointer flex-col px-4 py-2 ${active ? "bg-accent" : ""}`}>
            <span className="text-sm">{item.name}</span>
            {item.subtitle && <span className="text-xs text-muted-foreground">{item.subtitle}</span>}
          </div>
        )
      }
    />
  );
}
