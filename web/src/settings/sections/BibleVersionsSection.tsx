// Settings › Bible versions.

import { useAppPreferences } from "../../preferences/AppPreferencesProvider";
import { bibleKey } from "../../preferences/appPreferences";
import { fill, useTranslation } from "../../preferences/i18n";
import { useShellStores } from "../../shared/ShellStores";
import { isBuilt, type Page } from "../../shared/pages";
import { useStoreSelection } from "../../stores/store";
import { isNative } from "../../native/bridge";
import { outlineButton, Row, SelectRow } from "./settingRows";

export function BibleVersionsSection({ go, importBible }: { go: (page: Page) => void; importBible: () => void }) {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const stores = useShellStores();
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  const loading = useStoreSelection(stores.library, (state) => state.loading);
  const error = useStoreSelection(stores.library, (state) => state.error);
  return (
    <>
      <SelectRow
        title="Default Bible"
        value={preferences.defaultBible ?? ""}
        choices={[{ value: "", label: t("Last read / automatic") }, ...translations.map((translation) => ({ value: bibleKey(translation), label: translation.abbreviation }))]}
        onChange={(value) => preferences.update({ defaultBible: value || null })}
      />
      <Row title="Installed on this device" wide>
        {loading ? (
          <p className="text-muted-foreground">{t("Loading Bibles…")}</p>
        ) : error ? (
          <p role="alert">{t(error)}</p>
        ) : translations.length === 0 ? (
          <p className="text-muted-foreground">{t("Download or import a Bible to begin.")}</p>
        ) : (
          <ul className="flex flex-col gap-2">
            {translations.map((translation) => (
              <li key={translation.id} className="flex items-center justify-between gap-3 rounded-xl border border-border px-3 py-2">
                <span>
                  <span className="block font-medium">{translation.name}</span>
                  <span className="block text-muted-foreground">
                    {fill(t("{abbreviation} · {language} · {n} books"), { abbreviation: translation.abbreviation, language: translation.language, n: translation.books.length })}
                  </span>
                </span>
                <span className="text-xs text-muted-foreground">{t("Offline")}</span>
              </li>
            ))}
          </ul>
        )}
      </Row>
      {isBuilt("Catalog") && (
        <Row title="Browse Bibles">
          <span className="flex gap-2">
            <button type="button" className={outlineButton} onClick={() => go("Catalog")}>
              {t("Browse Bibles")}
            </button>
            {isNative() && (
              <button type="button" className={outlineButton} onClick={importBible}>
                {t("Import USX")}
              </button>
            )}
          </span>
        </Row>
      )}
    </>
  );
}
