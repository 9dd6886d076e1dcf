// The reader's "Aa" popover: fonts, font style, text size, colour theme, line spacing, verse
// numbers and headings, and the way to every reading setting.

import { useRef, useState } from "react";
import { Popover } from "@base-ui/react/popover";
import Minus from "lucide-react/icons/minus";
import Plus from "lucide-react/icons/plus";
import { fill, useTranslation } from "../preferences/i18n";
import { amharicFonts, readingFonts, type ReadingPreferences } from "../preferences/readingPreferences";
import { useReadingPreferences } from "../preferences/ReadingPreferencesProvider";
import { useTheme } from "../preferences/ThemeProvider";
import { themes } from "../preferences/themes";

interface Props {
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  onAllSettings: () => void;
}

const styles: Array<{ value: ReadingPreferences["fontStyle"]; label: string }> = [
  { value: "regular", label: "Regular" },
  { value: "bold", label: "Bold" },
  { value: "italic", label: "Italic" },
];

export function ReadingSettingsPopover({ open: controlled, onOpenChange, onAllSettings }: Props) {
  const { t } = useTranslation();
  const preferences = useReadingPreferences();
  const { theme, setTheme } = useTheme();
  const [ownOpen, setOwnOpen] = useState(false);
  const open = controlled ?? ownOpen;
  const setOpen = (next: boolean) => (onOpenChange ? onOpenChange(next) : setOwnOpen(next));
  const afterClose = useRef(false);
  const select = "h-8 w-full rounded-lg border border-input bg-background px-2 text-sm";
  const heading = "text-xs font-semibold text-muted-foreground";
  const round = "grid h-8 w-8 place-items-center rounded-lg border border-border hover:bg-accent disabled:opacity-40";

  return (
    <Popover.Root
      open={open}
      onOpenChange={setOpen}
      onOpenChangeComplete={(isOpen) => {
        if (!isOpen && afterClose.current) {
          afterClose.current = false;
          onAllSettings();
        }
      }}
    >
      <Popover.Trigger className="grid h-8 min-w-8 place-items-center rounded-lg px-2 font-serif text-sm font-semibold hover:bg-accent" title={t("Reading settings")} aria-label={t("Reading settings")} data-reading-settings-button="">
        Aa
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Positioner sideOffset={6} align="end" className="z-50">
          <Popover.Popup className="flex w-80 flex-col gap-4 rounded-2xl border border-border bg-popover p-4 text-popover-foreground shadow-2xl" data-reading-settings="">
            <Popover.Title className="font-display text-base font-semibold">{t("Reading settings")}</Popover.Title>
            {/* One font a line: a font's name ("Noto Sans Ethiopic") is longer than half the popover. */}
            <div className="grid grid-cols-1 gap-3">
              <label className="flex flex-col gap-1">
                <span className={heading}>
                  {t("Reading font")} <span className="font-serif">Aa</span>
                </span>
                <select className={select} value={preferences.font} onChange={(event) => preferences.update({ font: event.target.value as ReadingPreferences["font"] })}>
                  {readingFonts.map((font) => (
                    <option key={font.value} value={font.value} style={{ fontFamily: font.family }}>
                      {font.label === "Classic serif" ? t(font.label) : font.label}
                    </option>
                  ))}
                </select>
              </label>
              <label className="flex flex-col gap-1">
                <span className={heading}>
                  {t("Amharic font")} <span>ቃል</span>
                </span>
                <select className={select} value={preferences.amharicFont} onChange={(event) => preferences.update({ amharicFont: event.target.value as ReadingPreferences["amharicFont"] })}>
                  {amharicFonts.map((font) => (
                    <option key={font.value} value={font.value} style={{ fontFamily: font.family }}>
                      {font.label}
                    </option>
                  ))}
                </select>
              </label>
            </div>
            <div className="flex flex-col gap-1">
              <span className={heading}>{t("Font style")}</span>
              <div className="flex gap-1 rounded-lg bg-muted p-1" role="group" aria-label={t("Font style")}>
                {styles.map((style) => (
                  <button
                    key={style.value}
                    type="button"
                    aria-pressed={preferences.fontStyle === style.value}
                    className="h-7 flex-1 rounded-md text-xs aria-pressed:bg-background aria-pressed:shadow-sm"
                    onClick={() => preferences.update({ fontStyle: style.value })}
                  >
                    {t(style.label)}
                  </button>
                ))}
              </div>
            </div>
            <div className="flex flex-col gap-1">
              <span className={heading}>{t("Text size")}</span>
              <div className="flex items-center gap-2">
                <button type="button" className={round} aria-label={t("Decrease font size")} disabled={preferences.fontSize <= 16} onClick={() => preferences.setFontSize(preferences.fontSize - 1)}>
                  <Minus className="h-4 w-4" />
                </button>
                <input
                  type="range"
                  min={16}
                  max={36}
                  step={1}
                  value={preferences.fontSize}
                  aria-label={t("Text size")}
                  aria-valuetext={fill(t("{n} pixels"), { n: preferences.fontSize })}
                  className="flex-1"
                  onChange={(event) => preferences.setFontSize(Number(event.target.value))}
                />
                <button type="button" className={round} aria-label={t("Increase font size")} disabled={preferences.fontSize >= 36} onClick={() => preferences.setFontSize(preferences.fontSize + 1)}>
                  <Plus className="h-4 w-4" />
                </button>
                <span className="w-12 text-end text-xs tabular-nums">{preferences.fontSize} px</span>
              </div>
            </div>
            <label className="flex flex-col gap-1">
              <span className={heading}>{t("Appearance")}</span>
              <select className={select} value={theme} onChange={(event) => setTheme(event.target.value)}>
                {themes.map((entry) => (
                  <option key={entry.value} value={entry.value}>
                    {t(entry.label)}
                  </option>
                ))}
              </select>
            </label>
            <label className="flex flex-col gap-1">
              <span className={heading}>{t("Line spacing")}</span>
              <span className="flex items-center gap-2">
                <input type="range" min={1.4} max={2.4} step={0.1} value={preferences.lineHeight} className="flex-1" onChange={(event) => preferences.update({ lineHeight: Number(event.target.value) })} />
                <span className="w-10 text-end text-xs tabular-nums">{preferences.lineHeight}×</span>
              </span>
            </label>
            <div className="flex flex-col gap-2">
              {([["verseNumbers", "Verse numbers"], ["headings", "Section headings"]] as const).map(([field, label]) => (
                <label key={field} className="flex items-center justify-between gap-2 text-sm">
                  {t(label)}
                  <input type="checkbox" role="switch" className="h-4 w-8 accent-[var(--primary)]" checked={preferences[field]} onChange={(event) => preferences.update({ [field]: event.target.checked })} />
                </label>
              ))}
            </div>
            <button
              type="button"
              className="h-9 rounded-lg border border-border text-sm font-medium hover:bg-accent"
              onClick={() => {
                afterClose.current = true;
                setOpen(false);
              }}
            >
              {t("All settings")}
            </button>
          </Popover.Popup>
        </Popover.Positioner>
      </Popover.Portal>
    </Popover.Root>
  );
}
