// The lexicon lookup of the study pane: a Strong's number's senses from the installed lexicon.

import { useCallback, useEffect, useState } from "react";
import { errorText } from "../../native/errors";
import { useTranslation } from "../../preferences/i18n";
import { HighlightableText } from "./HighlightableText";
import { emphasisOf } from "../emphasis";
import { getStepLexicon, type LexiconSense } from "./studyData";
import { buttonClass } from "./studyCards";

export function LexiconLookup({ numbers, onError }: { numbers: string[]; onError: (text: string) => void }) {
  const { t } = useTranslation();
  const [senses, setSenses] = useState<LexiconSense[] | null>(null);
  const [typed, setTyped] = useState("");
  const [looked, setLooked] = useState("");
  const lookUp = useCallback(
    (number: string) => {
      setSenses(null);
      setLooked(number);
      getStepLexicon(number).then(setSenses, (failure) => onError(errorText(failure)));
    },
    [onError],
  );
  useEffect(() => {
    if (numbers[0]) lookUp(numbers[0]);
  }, [numbers, lookUp]);
  return (
    <div className="flex flex-col gap-2 text-sm">
      <div className="flex flex-wrap gap-1">
        {numbers.map((number) => (
          <button key={number} type="button" className="rounded-md border border-border px-2 py-0.5" onClick={() => lookUp(number)}>
            {number}
          </button>
        ))}
      </div>
      <form
        className="flex gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          lookUp(typed.trim().toUpperCase());
        }}
      >
        <input aria-label={t("Strong’s number")} placeholder="G3056 / H430" value={typed} onChange={(event) => setTyped(event.target.value)} className="rounded-md border border-border px-2" />
        <button type="submit" className={buttonClass}>
          {t("Look up")}
        </button>
      </form>
      {senses?.length === 0 && <p>{t("No STEPBible entries for this number.")}</p>}
      {senses?.map((sense, i) => (
        <details key={`${sense.tag}/${i}`} open={senses.length === 1} className="rounded-lg border border-border px-3 py-2">
          <summary>
            {sense.lemma} · {sense.gloss} {sense.tag.split(" ")[0]}
          </summary>
          <p>
            {sense.transliteration} · {sense.morphology} · {sense.tag} {sense.related}
          </p>
          <p className="whitespace-pre-line">
            <HighlightableText
              identity={`step/${looked}/${sense.tag}/${i}`}
              text={sense.definition}
              label={sense.lemma}
              emphasis={emphasisOf(sense.emphasis, "definition", sense.definition)}
            />
          </p>
        </details>
      ))}
    </div>
  );
}
