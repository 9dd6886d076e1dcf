// Amharic texts of the page header's passage selectors, the highlight editor and the command
// menu's study results.

export const pickersAmharic: Record<string, string> = {
  "Choose book and chapter": "መጽሐፍና ምዕራፍ ይምረጡ",
  "Bible versions": "የመጽሐፍ ቅዱስ ትርጉሞች",
  "Choose an installed Bible. Your passage stays with you.": "የተጫነ መጽሐፍ ቅዱስ ይምረጡ። የሚያነቡት ክፍል አይለወጥም።",
  "Search translations": "ትርጉሞችን ፈልግ",
  "No matching translations": "የሚዛመድ ትርጉም የለም",
  "Passage picker": "የክፍል መምረጫ",
  "Edit highlight": "ድምቀቱን አርትዕ",
  "Highlight {reference}, {colour}": "ድምቀት {reference}፣ {colour}",

  // The command menu's study results.
  "Bible verses": "የመጽሐፍ ቅዱስ ቁጥሮች",
  "{n} Bible": "{n} መጽሐፍ ቅዱስ",
  "{n} Notes": "{n} ማስታወሻዎች",
  "{n} Resources": "{n} መርጃዎች",
  "Search your Bibles, notes and resources with two or more characters, or choose a command.": "መጽሐፍ ቅዱሶችዎን፣ ማስታወሻዎችዎንና መርጃዎችዎን በሁለት ወይም ከዚያ በላይ ፊደላት ይፈልጉ፣ ወይም ትእዛዝ ይምረጡ።",
  "Study search failed: {error}": "የጥናት ፍለጋው አልተሳካም፦ {error}",
  "Results loaded:": "የተጫኑ ውጤቶች፦",
  "Command menu": "የትእዛዝ ምናሌ",
  "Keep results open": "ውጤቶቹን ክፍት አቆይ",
  "Open {reference}": "{reference}ን ክፈት",
  "{reference} is not in {abbreviation}.": "{reference} በ{abbreviation} ውስጥ አይገኝም።",
  "Search Bible verses, notes, resources and commands. Use the arrow keys to navigate and Enter to select.":
    "የመጽሐፍ ቅዱስ ጥቅሶችን፣ ማስታወሻዎችን፣ መርጃዎችን እና ትእዛዞችን ይፈልጉ። ለመንቀሳቀስ የቀስት ቁልፎችን፣ ለመምረጥ Enterን ይጠቀሙ።",
  "Results loaded: {bible} Bible · {notes} Notes · {resources} Resources": "የተጫኑ ውጤቶች፦ {bible} መጽሐፍ ቅዱስ · {notes} ማስታወሻዎች · {resources} መርጃዎች",
  "↑ ↓ Navigate": "↑ ↓ ተንቀሳቀስ",
  "↵ Select": "↵ ምረጥ",
  "Esc Close": "Esc ዝጋ",
};
