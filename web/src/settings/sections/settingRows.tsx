// The rows every Settings section is built of: a titled row with its description, and the switch,
// select and choice rows on top of it.

import type { ReactNode } from "react";
import { useTranslation } from "../../preferences/i18n";
import { settingRow } from "../settingsSections";

export const selectClass = "h-9 max-w-56 rounded-lg border border-border bg-background px-2 text-sm";

/** A row: its title and description (from the row table, so the search finds what is shown,
 *  unless the row gives a shown text of its own), and its control. The title is the row's marker
 *  for the search. */
export function Row({ title, children, wide, description, label }: { title: string; children?: ReactNode; wide?: boolean; description?: string; label?: boolean }) {
  const { t } = useTranslation();
  const listed = settingRow(title)?.description;
  const text = description ?? (listed ? t(listed) : undefined);
  // A switch row is its switch's label, so pressing the text turns it too.
  const Element = label ? "label" : "div";
  return (
    <Element
      data-setting-row={title}
      tabIndex={-1}
      className={`flex gap-3 rounded-xl text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring ${wide ? "flex-col" : "flex-wrap items-center justify-between"} [[data-match]_&]:transition-colors`}
    >
      {/* The title keeps room for its words: with no width of its own it would shrink under a wide
          control on the same line (the update status) instead of the control moving below it. */}
      <span className="min-w-[min(100%,10rem)] flex-1">
        <span className="block font-medium">{t(title)}</span>
        {text && <span className="block text-muted-foreground">{text}</span>}
      </span>
      {children}
    </Element>
  );
}

export function SwitchRow({ title, checked, onChange, description }: { title: string; checked: boolean; onChange: (on: boolean) => void; description?: string }) {
  const { t } = useTranslation();
  return (
    <Row title={title} label description={description}>
      <input type="checkbox" role="switch" aria-label={t(title)} className="h-4 w-8 accent-[var(--primary)]" checked={checked} onChange={(event) => onChange(event.target.checked)} />
    </Row>
  );
}

export function SelectRow<T extends string>({ title, value, choices, onChange }: { title: string; value: T; choices: ReadonlyArray<{ value: T; label: string }>; onChange: (value: T) => void }) {
  const { t } = useTranslation();
  return (
    <Row title={title}>
      <select aria-label={t(title)} className={selectClass} value={value} onChange={(event) => onChange(event.target.value as T)}>
        {choices.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {choice.label}
          </option>
        ))}
      </select>
    </Row>
  );
}

/** A row of toggle buttons, the chosen one pressed (none when the stored value is none of them). */
export function ChoiceRow<T extends string | number>({ title, value, choices, onChange }: { title: string; value: T; choices: ReadonlyArray<{ value: T; label: string }>; onChange: (value: T) => void }) {
  const { t } = useTranslation();
  return (
    <Row title={title}>
      <div className="flex gap-1 rounded-lg bg-muted p-1" role="group" aria-label={t(title)}>
        {choices.map((choice) => (
          <button
            key={choice.value}
            type="button"
            aria-pressed={value === choice.value}
            className="h-7 rounded-md px-3 text-xs aria-pressed:bg-background aria-pressed:shadow-sm"
            onClick={() => onChange(choice.value)}
          >
            {t(choice.label)}
          </button>
        ))}
      </div>
    </Row>
  );
}

export const outlineButton = "h-9 rounded-lg border border-border px-4 hover:bg-accent disabled:opacity-50";
