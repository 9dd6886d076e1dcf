// Settings › Appearance.

import { useAppPreferences } from "../../preferences/AppPreferencesProvider";
import { useTranslation } from "../../preferences/i18n";
import { useTheme } from "../../preferences/ThemeProvider";
import { findTheme, themes, type Palette } from "../../preferences/themes";
import { ReadingPreview } from "../ReadingPreview";
import { Row, SwitchRow } from "./settingRows";

/** A small window drawn in a theme's palette: a sidebar, a title bar and lines of text. */
function ThemeMiniature({ palette }: { palette: Palette }) {
  return (
    <span aria-hidden className="flex h-14 w-20 shrink-0 overflow-hidden rounded-md border" style={{ background: palette.background, borderColor: palette.border }} data-theme-miniature="">
      <span className="flex w-5 flex-col gap-1 p-1" style={{ background: palette.surface, borderRight: `1px solid ${palette.border}` }}>
        <span className="h-1 rounded-full" style={{ background: palette.primary }} />
        <span className="h-1 rounded-full" style={{ background: palette.mutedText }} />
        <span className="h-1 rounded-full" style={{ background: palette.mutedText }} />
      </span>
      <span className="flex flex-1 flex-col gap-1 p-1.5">
        <span className="font-serif text-[0.6rem] leading-none font-semibold" style={{ color: palette.foreground }}>
          Aa
        </span>
        <span className="h-0.5 rounded-full" style={{ background: palette.foreground }} />
        <span className="h-0.5 w-4/5 rounded-full" style={{ background: palette.foreground }} />
        <span className="h-0.5 w-3/5 rounded-full" style={{ background: palette.mutedText }} />
        <span className="mt-auto h-1.5 w-6 self-end rounded-sm" style={{ background: palette.primary }} />
      </span>
    </span>
  );
}

export function AppearanceSection() {
  const { t } = useTranslation();
  const { theme, resolvedTheme, setTheme } = useTheme();
  const preferences = useAppPreferences();
  return (
    <>
      <Row title="Reading theme" wide>
        <div role="radiogroup" aria-label={t("Appearance")} className="grid grid-cols-[repeat(auto-fill,minmax(15rem,1fr))] gap-2">
          {themes.map((entry) => {
            // "System" is drawn in the palette it resolves to now.
            const palette = entry.palette ?? findTheme(resolvedTheme)?.palette ?? null;
            return (
              <label key={entry.value} className="flex cursor-pointer items-start gap-3 rounded-xl border border-border p-3 has-[:checked]:border-primary has-[:checked]:ring-2 has-[:checked]:ring-primary/40">
                <input type="radio" name="theme" value={entry.value} checked={theme === entry.value} onChange={() => setTheme(entry.value)} className="sr-only" />
                {palette && <ThemeMiniature palette={palette} />}
                <span className="min-w-0">
                  <span className="block font-medium">{t(entry.label)}</span>
                  <span className="block text-xs text-muted-foreground">{t(entry.description)}</span>
                </span>
              </label>
            );
          })}
        </div>
      </Row>
      <SwitchRow title="Reduce motion" checked={preferences.reduceMotion} onChange={(on) => preferences.update({ reduceMotion: on })} />
      <ReadingPreview />
    </>
  );
}
