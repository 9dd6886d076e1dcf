// Settings › Reading: the reading text's font, size, spacing and width, with a preview.

import { fill, useTranslation } from "../../preferences/i18n";
import { amharicFonts, readingFonts, type ReadingPreferences } from "../../preferences/readingPreferences";
import { useReadingPreferences } from "../../preferences/ReadingPreferencesProvider";
import { ReadingPreview } from "../ReadingPreview";
import { alignmentChoices, paragraphSpacingChoices, readingWidthChoices } from "../settingsSections";
import { ChoiceRow, Row, SelectRow, SwitchRow } from "./settingRows";

const fontStyles: Array<{ value: ReadingPreferences["fontStyle"]; label: string }> = [
  { value: "regular", label: "Regular" },
  { value: "bold", label: "Bold" },
  { value: "italic", label: "Italic" },
];

export function ReadingSection() {
  const { t } = useTranslation();
  const reading = useReadingPreferences();
  return (
    <>
      <h4 className="text-xs font-semibold text-muted-foreground">{t("Text & layout")}</h4>
      <SelectRow
        title="Reading font"
        value={reading.font}
        choices={readingFonts.map((font) => ({ value: font.value, label: font.label === "Classic serif" ? t(font.label) : font.label }))}
        onChange={(font) => reading.update({ font })}
      />
      <SelectRow title="Amharic font" value={reading.amharicFont} choices={amharicFonts} onChange={(amharicFont) => reading.update({ amharicFont })} />
      <Row title="Font style">
        <div className="flex gap-1 rounded-lg bg-muted p-1" role="group" aria-label={t("Font style")}>
          {fontStyles.map((style) => (
            <button
              key={style.value}
              type="button"
              aria-pressed={reading.fontStyle === style.value}
              className="h-7 rounded-md px-3 text-xs aria-pressed:bg-background aria-pressed:shadow-sm"
              onClick={() => reading.update({ fontStyle: style.value })}
            >
              {t(style.label)}
            </button>
          ))}
        </div>
      </Row>
      <Row title="Text size">
        <span className="flex items-center gap-2">
          <input
            type="range"
            min={16}
            max={36}
            step={1}
            value={reading.fontSize}
            aria-label={t("Text size")}
            aria-valuetext={fill(t("{n} pixels"), { n: reading.fontSize })}
            onChange={(event) => reading.setFontSize(Number(event.target.value))}
          />
          <span className="w-12 text-end text-xs tabular-nums">{reading.fontSize} px</span>
        </span>
      </Row>
      <Row title="Line spacing">
        <span className="flex items-center gap-2">
          <input type="range" min={1.4} max={2.4} step={0.1} value={reading.lineHeight} aria-label={t("Line spacing")} onChange={(event) => reading.update({ lineHeight: Number(event.target.value) })} />
          <span className="w-10 text-end text-xs tabular-nums">{reading.lineHeight}×</span>
        </span>
      </Row>
      <ChoiceRow title="Paragraph spacing" value={reading.paragraphSpacing} choices={paragraphSpacingChoices} onChange={(paragraphSpacing) => reading.update({ paragraphSpacing })} />
      <ChoiceRow title="Reading width" value={reading.width} choices={readingWidthChoices} onChange={(width) => reading.update({ width })} />
      <ChoiceRow title="Text alignment" value={reading.alignment} choices={alignmentChoices} onChange={(alignment) => reading.update({ alignment })} />
      <h4 className="text-xs font-semibold text-muted-foreground">{t("On the page")}</h4>
      <SwitchRow title="Verse numbers" checked={reading.verseNumbers} onChange={(on) => reading.update({ verseNumbers: on })} />
      <SwitchRow title="Section headings" checked={reading.headings} onChange={(on) => reading.update({ headings: on })} />
      <SwitchRow title="Words of Jesus in red" checked={reading.redLetter} onChange={(on) => reading.update({ redLetter: on })} />
      <SwitchRow title="Saved highlights" checked={reading.showHighlights} onChange={(on) => reading.update({ showHighlights: on })} />
      <ReadingPreview />
    </>
  );
}
