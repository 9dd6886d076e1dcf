// Settings › Reading › Study tools.

import { useTranslation } from "../../preferences/i18n";
import { useReadingPreferences } from "../../preferences/ReadingPreferencesProvider";
import { setSplitViewFlags, useSplitViewFlags } from "../../workspaces/splitViewFlags";
import { SelectRow, SwitchRow } from "./settingRows";

export function StudyToolsSection() {
  const { t } = useTranslation();
  const reading = useReadingPreferences();
  const splitView = useSplitViewFlags();
  return (
    <>
      <h4 className="text-xs font-semibold text-muted-foreground">{t("Reading or study")}</h4>
      <SelectRow
        title="Reader mode"
        value={reading.mode}
        choices={[
          { value: "reading", label: t("Reading") },
          { value: "study", label: t("Study") },
        ]}
        onChange={(mode) => reading.update({ mode })}
      />
      <SwitchRow title="Footnotes & cross-references" checked={reading.footnotes} onChange={(on) => reading.update({ footnotes: on })} />
      <SwitchRow title="Note markers" checked={reading.noteMarkers} onChange={(on) => reading.update({ noteMarkers: on })} />
      <SwitchRow title="Link Bible passages" checked={splitView.linked} onChange={(on) => setSplitViewFlags({ linked: on })} />
      <SwitchRow title="Synchronize scrolling" checked={splitView.syncScrolling} onChange={(on) => setSplitViewFlags({ syncScrolling: on })} />
    </>
  );
}
