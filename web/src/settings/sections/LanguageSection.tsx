// Settings › Language & region.

import { useAppPreferences } from "../../preferences/AppPreferencesProvider";
import { useTranslation } from "../../preferences/i18n";
import { bibleLanguageChoices, dateLocaleChoices, languageChoices } from "../settingsSections";
import { Row, SelectRow, selectClass } from "./settingRows";

function dateSample(locale: string | undefined, options: Intl.DateTimeFormatOptions): string {
  try {
    return new Intl.DateTimeFormat(locale, options).format(new Date());
  } catch {
    return new Intl.DateTimeFormat(undefined, options).format(new Date());
  }
}

export function LanguageSection() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const chosen = dateLocaleChoices.find((choice) => choice.value === preferences.dateLocale);
  return (
    <>
      <SelectRow title="Interface language" value={preferences.uiLanguage} choices={languageChoices} onChange={(uiLanguage) => preferences.update({ uiLanguage })} />
      <SelectRow
        title="Preferred Bible language"
        value={preferences.bibleLanguage}
        choices={bibleLanguageChoices.map((choice) => ({ value: choice.value, label: t(choice.label) }))}
        onChange={(bibleLanguage) => preferences.update({ bibleLanguage })}
      />
      <Row title="Date language" description={dateSample(chosen?.locale, { weekday: "long", month: "long", day: "numeric", year: "numeric" })}>
        <select aria-label={t("Date language")} className={selectClass} value={preferences.dateLocale} onChange={(event) => preferences.update({ dateLocale: event.target.value as typeof preferences.dateLocale })}>
          {dateLocaleChoices.map((choice) => (
            <option key={choice.value} value={choice.value}>
              {`${t(choice.label)} · ${dateSample(choice.locale, { month: "short", day: "numeric" })}`}
            </option>
          ))}
        </select>
      </Row>
      <p className="text-sm text-muted-foreground">
        {t("Navigation and core reading controls are available in English and Amharic. Bible text follows its publisher’s edition. Some study descriptions remain English.")}
      </p>
    </>
  );
}
