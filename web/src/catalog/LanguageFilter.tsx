// The catalog's language filter: a searchable list of the languages its editions are in.

import { Combobox } from "@base-ui/react/combobox";
import { useTranslation } from "../preferences/i18n";
import type { LanguageOption } from "../native/catalogRows";

/** "Catalog language": a searchable list of the catalog's languages with their row counts. */
export function LanguageFilter({ options, total, value, onChange }: { options: LanguageOption[]; total: number; value: string | null; onChange: (language: string | null) => void }) {
  const { t } = useTranslation();
  const all: LanguageOption = { value: "", label: t("All languages"), count: total };
  const items = [all, ...options];
  const selected = items.find((option) => option.value === (value ?? "")) ?? all;
  return (
    <Combobox.Root
      items={items}
      value={selected}
      onValueChange={(option: LanguageOption | null) => onChange(option?.value ? option.value : null)}
      itemToStringLabel={(option: LanguageOption) => option.label}
      isItemEqualToValue={(item: LanguageOption, current: LanguageOption) => item.value === current.value}
    >
      <Combobox.InputGroup className="relative">
        <Combobox.Input className="h-9 w-56 rounded-lg border border-input bg-background px-2 pr-8 text-sm" aria-label={t("Catalog language")} placeholder={t("Find a language…")} />
        <Combobox.Trigger className="absolute inset-y-0 right-0 w-8 text-muted-foreground" aria-label={t("Catalog language")}>
          ▾
        </Combobox.Trigger>
      </Combobox.InputGroup>
      <Combobox.Portal>
        <Combobox.Positioner className="z-50 outline-none" sideOffset={4}>
          <Combobox.Popup className="max-h-80 w-[var(--anchor-width)] min-w-56 overflow-y-auto rounded-lg border border-border bg-popover p-1 text-sm shadow-lg">
            <Combobox.Empty>
              <p className="px-2 py-3 text-muted-foreground">{t("No matching languages.")}</p>
            </Combobox.Empty>
            <Combobox.List>
              {(option: LanguageOption) => (
                <Combobox.Item key={option.value} value={option} className="flex cursor-default justify-between gap-3 rounded-md px-2 py-1.5 data-highlighted:bg-accent">
                  <span>{option.label}</span>
                  <span className="text-muted-foreground">{option.count}</span>
                </Combobox.Item>
              )}
            </Combobox.List>
          </Combobox.Popup>
        </Combobox.Positioner>
      </Combobox.Portal>
    </Combobox.Root>
  );
}
