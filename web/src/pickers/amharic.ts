// Amharic texts of the page header's passage selectors and of the highlight editor.

export const pickersAmharic: Record<string, string> = {
  "Choose book and chapter": "መጽሐፍና ምዕራፍ ይምረጡ",
  "Bible versions": "የመጽሐፍ ቅዱስ ትርጉሞች",
  "Choose an installed Bible. Your passage stays with you.": "የተጫነ መጽሐፍ ቅዱስ ይምረጡ። የሚያነቡት ክፍል አይለወጥም።",
  "Search translations": "ትርጉሞችን ፈልግ",
  "No matching translations": "የሚዛመድ ትርጉም የለም",
  "Passage picker": "የክፍል መምረጫ",
  Book: "መጽሐፍ",
  "Edit highlight": "ድምቀቱን አርትዕ",
  "Highlight {reference}, {colour}": "ድምቀት {reference}፣ {colour}",
};
