// Settings › Appearance.

import { useAppPreferences } from "../../preferences/AppPreferencesProvider";
import { useTranslation } from "../../preferences/i18n";
import { useTheme } from "../../preferences/ThemeProvider";
import { themes } from "../../preferences/themes";
import { ReadingPreview } from "../ReadingPreview";
import { Row, SwitchRow } from "./settingRows";

export function AppearanceSection() {
  const { t } = useTranslation();
  const { theme, setTheme } = useTheme();
  const preferences = useAppPreferences();
  return (
    <>
      <Row title="Reading theme" wide>
        <div role="radiogroup" aria-label={t("Appearance")} className="grid grid-cols-2 gap-2">
          {themes.map((entry) => (
            <label key={entry.value} className="flex cursor-pointer items-start gap-2 rounded-xl border border-border p-3 has-[:checked]:border-primary">
              <input type="radio" name="theme" value={entry.value} checked={theme === entry.value} onChange={() => setTheme(entry.value)} className="mt-1" />
              <span>
                <span className="block font-medium">{t(entry.label)}</span>
                <span className="block text-xs text-muted-foreground">{t(entry.description)}</span>
              </span>
            </label>
          ))}
        </div>
      </Row>
      <SwitchRow title="Reduce motion" checked={preferences.reduceMotion} onChange={(on) => preferences.update({ reduceMotion: on })} />
      <ReadingPreview />
    </>
  );
}
