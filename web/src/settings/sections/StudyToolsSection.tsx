// Settings › Reading › Study tools.

import { useTranslation } from "../../preferences/i18n";
import { useReadingPreferences } from "../../preferences/ReadingPreferencesProvider";
import { builtPages, isBuilt, type Page } from "../../shared/pages";
import { setSplitViewFlags, useSplitViewFlags } from "../../workspaces/splitViewFlags";
import { ChoiceRow, outlineButton, Row, SwitchRow } from "./settingRows";

const libraryPages: readonly Page[] = ["Notes", "Bookmarks", "Sermons"];

export function StudyToolsSection({ go }: { go: (page: Page) => void }) {
  const { t } = useTranslation();
  const reading = useReadingPreferences();
  const splitView = useSplitViewFlags();
  const shelves = builtPages(libraryPages);
  return (
    <>
      <h4 className="text-xs font-semibold text-muted-foreground">{t("Reading or study")}</h4>
      <ChoiceRow
        title="Reader mode"
        value={reading.mode}
        choices={[
          { value: "reading", label: "Reading" },
          { value: "study", label: "Study" },
        ]}
        onChange={(mode) => reading.update({ mode })}
      />
      <SwitchRow title="Footnotes & cross-references" checked={reading.footnotes} onChange={(on) => reading.update({ footnotes: on })} />
      <SwitchRow title="Note markers" checked={reading.noteMarkers} onChange={(on) => reading.update({ noteMarkers: on })} />
      <SwitchRow title="Link Bible passages" checked={splitView.linked} onChange={(on) => setSplitViewFlags({ linked: on })} />
      <SwitchRow title="Synchronize scrolling" checked={splitView.syncScrolling} onChange={(on) => setSplitViewFlags({ syncScrolling: on })} />
      <h4 className="text-xs font-semibold text-muted-foreground">{t("Your workspaces")}</h4>
      {isBuilt("Split view") && (
        <Row title="Compare, write & teach">
          <button type="button" className={outlineButton} onClick={() => go("Split view")}>
            {t("Open study")}
          </button>
        </Row>
      )}
      {shelves.length > 0 && (
        <Row title="Your study library">
          <span className="flex flex-wrap gap-2">
            {shelves.map((page) => (
              <button key={page} type="button" className={outlineButton} onClick={() => go(page)}>
                {t(page)}
              </button>
            ))}
          </span>
        </Row>
      )}
    </>
  );
}
