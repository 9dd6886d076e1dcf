// Settings › Reading: the reading text's font, size, spacing and width, the page's switches, and a
// preview.

import Minus from "lucide-react/icons/minus";
import Plus from "lucide-react/icons/plus";
import { fill, useTranslation } from "../../preferences/i18n";
import { amharicFonts, readingFonts, type ReadingPreferences } from "../../preferences/readingPreferences";
import { useReadingPreferences } from "../../preferences/ReadingPreferencesProvider";
import { ReadingPreview } from "../ReadingPreview";
import { alignmentChoices, lineSpacingChoices, paragraphSpacingChoices, readingWidthChoices } from "../settingsSections";
import { ChoiceRow, Row, SwitchRow } from "./settingRows";

const FONT_SIZE_MIN = 16;
const FONT_SIZE_MAX = 36;

const fontStyles: Array<{ value: ReadingPreferences["fontStyle"]; label: string }> = [
  { value: "regular", label: "Regular" },
  { value: "bold", label: "Bold" },
  { value: "italic", label: "Italic" },
];

interface FontChoice<T extends string> {
  value: T;
  label: string;
  family: string;
}

/** A font setting as a group of cards, each drawing its sample in its own family. */
function FontCards<T extends string>({ title, sample, value, fonts, onChange }: { title: string; sample: string; value: T; fonts: ReadonlyArray<FontChoice<T>>; onChange: (value: T) => void }) {
  const { t } = useTranslation();
  return (
    <Row title={title} wide>
      <div role="radiogroup" aria-label={t(title)} className="grid grid-cols-[repeat(auto-fill,minmax(8.5rem,1fr))] gap-2">
        {fonts.map((font) => (
          <button
            key={font.value}
            type="button"
            role="radio"
            aria-checked={value === font.value}
            className="flex flex-col items-start gap-1 rounded-xl border border-border px-3 py-2 text-left hover:bg-accent aria-checked:border-primary aria-checked:ring-2 aria-checked:ring-primary/40"
            onClick={() => onChange(font.value)}
          >
            <span className="text-2xl leading-tight" style={{ fontFamily: font.family }} aria-hidden>
              {sample}
            </span>
            <span className="text-xs">{font.label === "Classic serif" ? t(font.label) : font.label}</span>
          </button>
        ))}
      </div>
    </Row>
  );
}

export function ReadingSection() {
  const { t } = useTranslation();
  const reading = useReadingPreferences();
  const round = "grid h-8 w-8 place-items-center rounded-lg border border-border hover:bg-accent disabled:opacity-40";
  return (
    <>
      <h4 className="text-xs font-semibold text-muted-foreground">{t("Text & layout")}</h4>
      <FontCards title="Reading font" sample="Aa" value={reading.font} fonts={readingFonts} onChange={(font) => reading.update({ font })} />
      <FontCards title="Amharic font" sample="ቃል" value={reading.amharicFont} fonts={amharicFonts} onChange={(amharicFont) => reading.update({ amharicFont })} />
      <ChoiceRow title="Font style" value={reading.fontStyle} choices={fontStyles} onChange={(fontStyle) => reading.update({ fontStyle })} />
      <Row title="Text size">
        <span className="flex items-center gap-2">
          <button type="button" className={round} aria-label={t("Decrease font size")} title={t("Decrease font size")} disabled={reading.fontSize <= FONT_SIZE_MIN} onClick={() => reading.setFontSize(reading.fontSize - 1)}>
            <Minus className="h-4 w-4" aria-hidden />
          </button>
          <input
            type="range"
            min={FONT_SIZE_MIN}
            max={FONT_SIZE_MAX}
            step={1}
            value={reading.fontSize}
            aria-label={t("Text size")}
            aria-valuetext={fill(t("{n} pixels"), { n: reading.fontSize })}
            onChange={(event) => reading.setFontSize(Number(event.target.value))}
          />
          <button type="button" className={round} aria-label={t("Increase font size")} title={t("Increase font size")} disabled={reading.fontSize >= FONT_SIZE_MAX} onClick={() => reading.setFontSize(reading.fontSize + 1)}>
            <Plus className="h-4 w-4" aria-hidden />
          </button>
          <span className="w-12 text-end text-xs tabular-nums">{reading.fontSize} px</span>
        </span>
      </Row>
      <ChoiceRow title="Line spacing" value={reading.lineHeight} choices={lineSpacingChoices} onChange={(lineHeight) => reading.update({ lineHeight })} />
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
