// Settings › Home screen › Progress.

import { useTranslation } from "../../preferences/i18n";
import { isBuilt, type Page } from "../../shared/pages";
import { outlineButton, Row } from "./settingRows";

export function ProgressSection({ go }: { go: (page: Page) => void }) {
  const { t } = useTranslation();
  return (
    <>
      {isBuilt("Plans") && (
        <Row title="Reading plans">
          <button type="button" className={outlineButton} onClick={() => go("Plans")}>
            {t("View plans")}
          </button>
        </Row>
      )}
      {isBuilt("Daily") && (
        <Row title="Daily progress">
          <button type="button" className={outlineButton} onClick={() => go("Daily")}>
            {t("View daily")}
          </button>
        </Row>
      )}
    </>
  );
}
