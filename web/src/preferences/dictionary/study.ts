// The Amharic texts of the passage study pane.

export const studyAmharic: Record<string, string> = {
  "Open a Bible chapter to study a passage.": "ክፍልን ለማጥናት የመጽሐፍ ቅዱስ ምዕራፍ ይክፈቱ።",
  "Passage study": "የክፍል ጥናት",
  "Study verse": "የሚጠና ቁጥር",
  "This verse label has no verified mapping to the study numbering.": "ይህ የቁጥር መለያ ከጥናቱ ቁጥር አሰጣጥ ጋር የተረጋገጠ ግንኙነት የለውም።",
  "References use KJV verse numbering. Check the numbering when editions differ. Longer ranges open at their first verse.":
    "ጥቅሶቹ የKJVን የቁጥር አሰጣጥ ይጠቀማሉ። እትሞች ሲለያዩ ቁጥሩን ያረጋግጡ። ረጅም ክፍሎች በመጀመሪያ ቁጥራቸው ይከፈታሉ።",
  "No cross-references are available for this verse.": "ለዚህ ቁጥር ተዛማጅ ጥቅሶች የሉም።",
  "No Treasury entry for this verse.": "ለዚህ ቁጥር የTreasury ግቤት የለም።",
  "Strong’s tags for the KJV passage at {chapter}:{verse}. Use the quoted KJV text alongside your Bible; tags apply to the whole verse.":
    "ለKJV ክፍል {chapter}:{verse} የStrong መለያዎች። የተጠቀሰውን የKJV ጽሑፍ ከመጽሐፍ ቅዱስዎ ጋር ይጠቀሙ፤ መለያዎቹ ለሙሉው ቁጥር ያገለግላሉ።",
  "No dictionary entries are available for this verse.": "ለዚህ ቁጥር የመዝገበ ቃላት ግቤቶች የሉም።",
  "Pronunciation:": "አጠራር፦",
  "KJV usage:": "በKJV ያለው አጠቃቀም፦",
  "Add the Strong’s dictionary and KJV verse tags": "የStrong መዝገበ ቃላትንና የKJV ቁጥር መለያዎችን ያክሉ",
  "Save Strong’s Greek and Hebrew dictionary and the KJV text tagged with Strong’s numbers once, then use them alongside any Bible offline.":
    "የStrong የግሪክና የዕብራይስጥ መዝገበ ቃላትንና በStrong ቁጥሮች የተለየውን የKJV ጽሑፍ አንድ ጊዜ ያስቀምጡ፤ ከዚያ ከማንኛውም መጽሐፍ ቅዱስ ጋር ያለ ኢንተርኔት ይጠቀሙባቸው።",
  "Strong’s dictionary and verse tags": "የStrong መዝገበ ቃላትና የቁጥር መለያዎች",
  "Save study resources · {size} MB": "የጥናት ግብዓቶችን አስቀምጥ · {size} MB",
  "Resource downloads are being prepared.": "የግብዓት ማውረጃዎች በዝግጅት ላይ ናቸው።",
  "Download · {size} MB": "አውርድ · {size} MB",
  "This study edition is not available yet.": "ይህ የጥናት እትም ገና አልቀረበም።",
  "Strong’s number": "የStrong ቁጥር",
  "Look up": "ፈልግ",
  "No STEPBible entries for this number.": "ለዚህ ቁጥር የSTEPBible ግቤቶች የሉም።",
  "Compare the same verse numbers in your installed Bibles. Some editions use different numbering.":
    "በተጫኑት መጽሐፍ ቅዱሶችዎ ተመሳሳይ ቁጥሮችን ያወዳድሩ። አንዳንድ እትሞች የተለየ የቁጥር አሰጣጥ ይጠቀማሉ።",
  "Add another Bible from the catalog to compare versions.": "ትርጉሞችን ለማወዳደር ከካታሎጉ ሌላ መጽሐፍ ቅዱስ ያክሉ።",
  "Read passage": "ክፍሉን ያንብቡ",
  "Loading versions…": "ትርጉሞችን በመጫን ላይ…",
  "This passage is unavailable in this edition.": "ይህ ክፍል በዚህ እትም ውስጥ የለም።",
  "The source retains an empty verse here.": "ምንጩ እዚህ ባዶ ቁጥር ይዟል።",
  "Loading passage…": "ክፍሉን በመጫን ላይ…",
  "Some verses in this range are unavailable in this edition.": "በዚህ ክፍል ውስጥ ያሉ አንዳንድ ቁጥሮች በዚህ እትም ውስጥ የሉም።",
  "Show full range": "ሙሉውን ክፍል አሳይ",
  "This passage is not available in your installed Bibles.": "ይህ ክፍል በተጫኑት መጽሐፍ ቅዱሶችዎ ውስጥ የለም።",
  "This reference numbering is not supported.": "የዚህ ጥቅስ የቁጥር አሰጣጥ አይደገፍም።",
  "Highlight · {label}": "አድምቅ · {label}",
  "Clear highlights": "ድምቀቶችን አጽዳ",
};
