// Settings › Home screen.

import { useAppPreferences } from "../../preferences/AppPreferencesProvider";
import { useTranslation } from "../../preferences/i18n";
import { startPageChoices } from "../settingsSections";
import { SelectRow, SwitchRow } from "./settingRows";

export function HomeScreenSection() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  return (
    <>
      <SelectRow title="Open on launch" value={preferences.startPage} choices={startPageChoices.map((page) => ({ value: page, label: t(page) }))} onChange={(startPage) => preferences.update({ startPage })} />
      <SwitchRow title="Verse of the Day & devotional" checked={preferences.homeDaily} onChange={(on) => preferences.update({ homeDaily: on })} />
      <SwitchRow title="Today’s reading plan" checked={preferences.homePlans} onChange={(on) => preferences.update({ homePlans: on })} />
      <SwitchRow title="Study workspace shortcut" checked={preferences.homeStudy} onChange={(on) => preferences.update({ homeStudy: on })} />
      <SwitchRow title="Recently opened passages" checked={preferences.homeRecent} onChange={(on) => preferences.update({ homeRecent: on })} />
      <SwitchRow title="Highlights card" checked={preferences.homeHighlights} onChange={(on) => preferences.update({ homeHighlights: on })} />
    </>
  );
}
