// The highlight colour picker: one swatch per palette colour, and an editor for a custom colour
// (title, colour, opacity) that applies it once or saves it as a preset first. A swatch's name is
// the interface's own hint, which goes with the picker's popup (a title's window-system tooltip
// stayed on screen after the popup closed).

import { useState, useSyncExternalStore } from "react";
import Check from "lucide-react/icons/check";
import { errorText } from "../native/errors";
import { fill, useTranslation } from "../preferences/i18n";
import { usePagePalette } from "../preferences/ThemeProvider";
import { Hint } from "../shared/Hint";
import { highlightLook } from "./legibility";
import { buildToken, colorSuggestions, cssColor, palette, resolve, savePreset, subscribePalette, type PaletteEntry } from "./palette";

export function usePalette(): PaletteEntry[] {
  return useSyncExternalStore(subscribePalette, palette, palette);
}

interface Props {
  /** The colour all targeted verses share, if any. */
  current: string | null;
  disabled: boolean;
  onApply: (token: string) => void;
}

const TITLE_LIMIT = 60;

export function ColorPicker({ current, disabled, onApply }: Props) {
  const { t } = useTranslation();
  const entries = usePalette();
  const [editing, setEditing] = useState(false);
  const currentEntry = resolve(current);

  if (editing) return <CustomEditor start={currentEntry ?? entries[0]} current={currentEntry} disabled={disabled} onApply={onApply} onCancel={() => setEditing(false)} />;

  return (
    <div className="flex flex-col gap-2">
      <ul className="flex max-h-24 flex-wrap gap-2 overflow-y-auto p-0.5" aria-label={t("Highlight color")}>
        {entries.map((entry) => {
          const pressed = entry.value === current;
          const name = t(entry.name);
          return (
            <li key={entry.value}>
              <Hint text={name}>
                <button
                  type="button"
                  disabled={disabled}
                  aria-label={fill(t("{color} highlight"), { color: name })}
                  aria-pressed={pressed}
                  data-color={entry.value}
                  onClick={() => onApply(entry.value)}
                  className="grid h-8 w-8 place-items-center rounded-full border border-border shadow-sm transition hover:scale-110 disabled:opacity-50 aria-pressed:ring-2 aria-pressed:ring-ring"
                  style={{ background: cssColor(entry.value) ?? undefined }}
                >
                  {pressed && <Check className="h-4 w-4" aria-hidden />}
                </button>
              </Hint>
            </li>
          );
        })}
      </ul>
      <button type="button" disabled={disabled} data-custom-highlight="" className="self-start text-xs font-medium text-muted-foreground hover:text-foreground disabled:opacity-50" onClick={() => setEditing(true)}>
        {t(currentEntry ? "Customize highlight" : "Custom highlight")}
      </button>
    </div>
  );
}

function CustomEditor({ start, current, disabled, onApply, onCancel }: { start: PaletteEntry; current: PaletteEntry | null; disabled: boolean; onApply: (token: string) => void; onCancel: () => void }) {
  const { t } = useTranslation();
  const [title, setTitle] = useState(start.value.startsWith("custom:") ? start.name : "");
  const [hex, setHex] = useState(start.hex);
  const [opacity, setOpacity] = useState(start.opacity);
  const [suggestionsOpen, setSuggestionsOpen] = useState(false);
  const [error, setError] = useState("");
  const builtIn = current && !current.value.startsWith("custom:") ? current : null;
  const effectiveName = title.trim() || (builtIn ? t(builtIn.name) : t("Custom highlight"));
  const token = buildToken(effectiveName, hex, opacity);
  // The preview sits on the popover's surface: drawn over that, with the text that reads on it.
  const page = usePagePalette();
  const previewLook = page ? highlightLook(token, { background: page.surface, foreground: page.foreground }) : null;
  const field = "h-8 rounded-lg border border-input bg-background px-2 text-sm";
  return (
    <div className="flex flex-col gap-2 text-sm">
      <h3 className="font-semibold">{t("Custom highlight")}</h3>
      <label className="flex flex-col gap-1">
        <span className="text-xs text-muted-foreground">{t("Title")}</span>
        <input className={field} maxLength={TITLE_LIMIT} value={title} placeholder={effectiveName} disabled={disabled} onChange={(event) => setTitle(event.target.value)} />
      </label>
      <fieldset className="flex flex-col gap-2" disabled={disabled}>
        <legend className="mb-1 text-xs text-muted-foreground">{t("Appearance")}</legend>
        <div className="flex items-center gap-2">
          <span className="text-xs">{t("Color")}</span>
          <button type="button" className="h-6 w-6 rounded-full border border-border" style={{ background: hex }} aria-expanded={suggestionsOpen} aria-label={t("Color")} onClick={() => setSuggestionsOpen((open) => !open)} />
          <input type="color" value={hex} onChange={(event) => setHex(event.target.value)} className="h-7 w-10" aria-label={t("Color")} />
          <span className="font-mono text-xs">{hex.toUpperCase()}</span>
        </div>
        {suggestionsOpen && (
          <div className="flex flex-wrap gap-1.5">
            {colorSuggestions.map((suggestion) => (
              <Hint key={suggestion.hex} text={t(suggestion.name)}>
                <button type="button" aria-label={t(suggestion.name)} className="h-6 w-6 rounded-full border border-border" style={{ background: suggestion.hex }} onClick={() => setHex(suggestion.hex)} />
              </Hint>
            ))}
          </div>
        )}
        <label className="flex items-center gap-2">
          <span className="text-xs">{t("Opacity")}</span>
          <input type="range" min={1} max={100} step={1} value={opacity} onChange={(event) => setOpacity(Number(event.target.value))} className="flex-1" />
          <span className="w-10 text-end text-xs">{opacity}%</span>
        </label>
      </fieldset>
      <div className="flex items-center gap-2">
        <span className="text-xs text-muted-foreground">{t("Preview")}</span>
        <mark className="rounded px-1 text-inherit" style={previewLook ?? { background: cssColor(token) ?? undefined }}>
          {effectiveName}
        </mark>
      </div>
      {error && (
        <p role="alert" className="flex items-start gap-2 rounded-lg bg-red-500/10 px-2 py-1 text-xs text-red-700 dark:text-red-300">
          <span className="flex-1">{error}</span>
          <button type="button" onClick={() => setError("")} aria-label={t("Dismiss")}>
            ×
          </button>
        </p>
      )}
      <div className="flex justify-end gap-2">
        <button type="button" className="h-8 rounded-lg px-3 hover:bg-accent" onClick={onCancel}>
          {t("Cancel")}
        </button>
        <button type="button" disabled={disabled} className="h-8 rounded-lg border border-border px-3 hover:bg-accent disabled:opacity-50" onClick={() => onApply(token)}>
          {t("Apply")}
        </button>
        <Hint text={t("Save preset and apply")}>
          <button
            type="button"
            disabled={disabled || !title.trim()}
            className="h-8 rounded-lg bg-primary px-3 text-primary-foreground disabled:opacity-50"
            onClick={() => {
              try {
                savePreset(token);
                onApply(token);
              } catch (failure) {
                setError(t(errorText(failure)));
              }
            }}
          >
            {t("Save preset")}
          </button>
        </Hint>
      </div>
    </div>
  );
}
