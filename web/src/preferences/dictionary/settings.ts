// Amharic texts of the Settings screen's newer rows: the study shortcuts, the player layout, the
// reminder on both builds, the progress and licence rows, the longer switch descriptions the
// search finds, and the messages for required fields left empty.

export const settingsAmharic: Record<string, string> = {
  "Your workspaces": "የሥራ ቦታዎችዎ",
  "Compare, write & teach": "ያነጻጽሩ፣ ይጻፉ እና ያስተምሩ",
  "Open study": "ጥናትን ክፈት",
  "Your study library": "የጥናት ቤተ መጻሕፍትዎ",
  "Player layout": "የማጫወቻ አቀማመጥ",
  Minimal: "አነስተኛ",
  Expanded: "የተዘረጋ",
  "Verse of the Day & devotional": "የዕለቱ ጥቅስ እና የዕለት ንባብ",
  "Show a gentle reminder while Eluvora is open. Uses your device’s local time.": "Eluvora ክፍት ሆኖ ሳለ ረጋ ያለ ማስታወሻ ያሳዩ። የመሣሪያዎን የአካባቢ ሰዓት ይጠቀማል።",
  "Receive a daily notification at your device’s local time.": "በመሣሪያዎ የአካባቢ ሰዓት የዕለት ማሳወቂያ ይቀበሉ።",
  "Notifications arrive around your chosen local time, even when the app is closed.": "መተግበሪያው ዝግ ቢሆንም እንኳ ማሳወቂያዎች በመረጡት የአካባቢ ሰዓት አካባቢ ይደርሳሉ።",
  "Allow notifications": "ማሳወቂያዎችን ፍቀድ",
  "Daily progress": "የዕለት እድገት",
  "Revisit devotional and prayer completion by date.": "የዕለት ንባብ እና የጸሎት መጠናቀቅን በቀን ይመልከቱ።",
  "View daily": "የዕለቱን ይመልከቱ",
  "Downloads connect to their publishers when requested. Video streams connect to YouTube when opened. Reading and local study do not require a cloud account.":
    "ውርዶች ሲጠየቁ ከአሳታሚዎቻቸው ጋር ይገናኛሉ። የቪዲዮ ስርጭቶች ሲከፈቱ ከYouTube ጋር ይገናኛሉ። ንባብ እና በመሣሪያው ላይ የሚደረግ ጥናት የደመና መለያ አያስፈልጋቸውም።",
  "Eluvora · Desktop · Local library": "Eluvora · ዴስክቶፕ · በመሣሪያው ላይ ያለ ቤተ መጻሕፍት",
  "Eluvora · Android · Offline library": "Eluvora · Android · ከመስመር ውጭ ቤተ መጻሕፍት",
  "Open-source licences": "የክፍት ምንጭ ፈቃዶች",
  "The licences of the software and fonts Eluvora carries.": "Eluvora የያዛቸው የሶፍትዌሮች እና የፊደል ቅርጾች ፈቃዶች።",
  "View licences": "ፈቃዶቹን ይመልከቱ",
  "Close licences": "ፈቃዶቹን ዝጋ",
  "Reading keeps the page simple. Study shows note, quotation and reference tools.": "ንባብ ገጹን ቀላል ያደርገዋል። ጥናት የማስታወሻ፣ የጥቅስ እና የማጣቀሻ መሣሪያዎችን ያሳያል።",
  "Show verse numbers beside the text. You can select verse text when numbers are hidden.": "የቁጥር ምልክቶችን ከጽሑፉ አጠገብ ያሳዩ። ምልክቶቹ ሲደበቁም የቁጥሩን ጽሑፍ መምረጥ ይችላሉ።",
  "Show headings supplied by your Bible edition.": "የመጽሐፍ ቅዱስ እትምዎ የሰጣቸውን ርዕሶች ያሳዩ።",
  "Use red letters where the publisher marks Jesus’ words. Unmarked editions keep their original text.": "አሳታሚው የኢየሱስን ቃላት ምልክት ባደረገበት ቀይ ፊደላትን ይጠቀሙ። ምልክት የሌላቸው እትሞች የመጀመሪያ ጽሑፋቸውን ይይዛሉ።",
  "Display your highlight colors in the reader.": "የድምቀት ቀለሞችዎን በአንባቢው ውስጥ ያሳዩ።",
  "Show publisher footnotes and reference markers in Study mode.": "በጥናት ሁነታ የአሳታሚውን የግርጌ ማስታወሻዎች እና የማጣቀሻ ምልክቶች ያሳዩ።",
  "Show saved notes beside their verses in Study mode.": "በጥናት ሁነታ የተቀመጡ ማስታወሻዎችን ከቁጥሮቻቸው አጠገብ ያሳዩ።",
  "Fill in {field}.": "{field} ይሙሉ።",
  "Fill in this field.": "ይህን መስክ ይሙሉ።",
};
