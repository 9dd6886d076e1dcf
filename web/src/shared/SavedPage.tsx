// The frame both saved-item pages share: the header (icon, title, description, actions), the
// search field with its clear button, and the empty and no-match states.

import type { ComponentType, ReactNode } from "react";
import X from "lucide-react/icons/x";
import { useTranslation } from "../preferences/i18n";

export function SavedHeader(props: { icon: ComponentType<{ className?: string }>; title: string; description: string; actions?: ReactNode }) {
  const Icon = props.icon;
  return (
    <header className="flex flex-wrap items-start gap-3">
      <span className="grid h-10 w-10 place-items-center rounded-xl bg-muted text-muted-foreground">
        <Icon className="h-5 w-5" aria-hidden />
      </span>
      {/* The title keeps a readable width: at narrow widths the actions wrap under it. */}
      <div className="min-w-0 flex-[1_1_16rem]">
        <h2 className="font-display text-2xl font-semibold tracking-tight">{props.title}</h2>
        <p className="text-sm text-muted-foreground">{props.description}</p>
      </div>
      {props.actions}
    </header>
  );
}

export function SearchField(props: { label: string; placeholder: string; clearLabel: string; value: string; onChange: (text: string) => void }) {
  return (
    // The field keeps room for its text: beside filters it goes to a line of its own before it is
    // squeezed; its own clear button stands in for the web view's.
    <div className="relative min-w-48 flex-[1_1_16rem]">
      <input
        type="search"
        aria-label={props.label}
        placeholder={props.placeholder}
        value={props.value}
        onChange={(event) => props.onChange(event.target.value)}
        className="h-9 w-full rounded-lg border border-border bg-background px-3 pr-9 text-sm [&::-webkit-search-cancel-button]:appearance-none"
      />
      {props.value && (
        <button type="button" aria-label={props.clearLabel} className="absolute top-1/2 right-1 grid h-7 w-7 -translate-y-1/2 place-items-center rounded-md hover:bg-accent" onClick={() => props.onChange("")}>
          <X className="h-4 w-4" aria-hidden />
        </button>
      )}
    </div>
  );
}

export function SavedState(props: { title: string; text: string; action?: string; onAction?: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="mt-10 flex flex-col items-center gap-2 text-center">
      <h3 className="font-display text-lg font-semibold">{t(props.title)}</h3>
      <p className="max-w-sm text-sm text-muted-foreground">{t(props.text)}</p>
      {props.action && (
        <button type="button" className="mt-2 h-9 rounded-lg bg-primary px-4 text-sm font-medium text-primary-foreground" onClick={props.onAction}>
          {t(props.action)}
        </button>
      )}
    </div>
  );
}

export const pageFrame = "mx-auto flex w-full max-w-3xl flex-col gap-4 px-6 py-6";
