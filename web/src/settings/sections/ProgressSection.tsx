// Settings › Home screen › Progress.

import { useTranslation } from "../../preferences/i18n";
import { isBuilt, type Page } from "../../shared/pages";
import { outlineButton, Row } from "./settingRows";

export function ProgressSection({ go }: { go: (page: Page) => void }) {
  const { t } = useTranslation();
  if (!isBuilt("Plans")) return null;
  return (
    <Row title="Reading plans">
      <button type="button" className={outlineButton} onClick={() => go("Plans")}>
        {t("View plans")}
      </button>
    </Row>
  );
}
