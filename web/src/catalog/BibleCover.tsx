// A Bible's cover in the catalog: its publisher's image where there is one, else a coloured cover
// with its abbreviation.

import { useState } from "react";
import { useTranslation } from "../preferences/i18n";
import type { CatalogRow } from "../native/catalogRows";
import { cover as coverOf } from "./covers";

const coverColours: Array<[string, string]> = [
  ["#36594e", "#c4d8cf"],
  ["#496079", "#cbd8e5"],
  ["#795845", "#e5d4c0"],
  ["#655779", "#dbd2e5"],
  ["#41646b", "#c8dedf"],
  ["#854851", "#e7cdd2"],
];
const fixedCoverOrder = ["kjv", "ebible-eng-asv", "bsb", "ebible-engDBY", "ebible-engylt", "amh-nt"];

export function coverColoursOf(id: string): [string, string] {
  const fixed = fixedCoverOrder.indexOf(id);
  if (fixed >= 0) return coverColours[fixed];
  let sum = 0;
  for (let i = 0; i < id.length; i += 1) sum += id.charCodeAt(i);
  return coverColours[sum % 6];
}

/** The approved publisher cover when it loads, else the drawn illustration in the row's colours. */
export function BibleCover({ row }: { row: CatalogRow }) {
  const { t } = useTranslation();
  const art = coverOf(row.id);
  const [failed, setFailed] = useState(false);
  const [cover, tint] = coverColoursOf(row.id);
  if (art && !failed)
    return <img className="h-28 w-20 shrink-0 rounded-lg object-cover" src={art.imageSrc} alt="" onError={() => setFailed(true)} />;
  const languageName = row.languageName || row.language;
  return (
    <div
      className="flex h-28 w-20 shrink-0 flex-col items-center justify-center rounded-lg p-2 text-center text-[0.65rem] font-semibold uppercase leading-tight"
      style={{ background: cover, color: tint }}
      aria-hidden
      data-cover="illustration"
    >
      <span>{t("Holy Bible")}</span>
      <span className="mt-1 text-sm">{row.abbreviation}</span>
      <span className="mt-1 font-normal normal-case">{row.language === "en" ? t("English edition") : languageName.split(" · ")[0]}</span>
    </div>
  );
}
