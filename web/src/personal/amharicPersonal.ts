// Amharic texts of Home, reading plans, bookmarks, the reading reminder and verse cards.

export const personalAmharic: Record<string, string> = {
  // Home.
  "Good morning.": "እንደምን አደሩ።",
  "Good afternoon.": "እንደምን ዋሉ።",
  "Good evening.": "እንደምን አመሹ።",
  Customize: "አብጅ",
  "Customize Home": "መነሻን አብጅ",
  "Opening your library…": "ቤተ መጻሕፍትዎ እየተከፈተ ነው…",
  "Your library could not be loaded": "ቤተ መጻሕፍትዎ ሊጫን አልቻለም",
  "Retry library": "ቤተ መጻሕፍቱን እንደገና ሞክር",
  "Your Bible, close at hand.": "መጽሐፍ ቅዱስዎ፣ በእጅዎ ቅርብ።",
  "Add a Bible and make yourself at home.": "መጽሐፍ ቅዱስ ያክሉና እንደ ቤትዎ ይሰማዎት።",
  "Open the app to keep your reading offline.": "ንባብዎን ያለ በይነመረብ ለማቆየት መተግበሪያውን ይክፈቱ።",
  "Quick setup": "ፈጣን ማዋቀር",
  "Continue reading": "ንባብ ቀጥል",
  "Start reading": "ንባብ ጀምር",
  "Your library & study": "ቤተ መጻሕፍትዎ እና ጥናትዎ",
  Bibles: "መጻሕፍት ቅዱሳት",
  Workspace: "የጥናት ቦታ",
  "Your daily reading": "የዕለት ንባብዎ",
  "Continue today’s reading": "የዛሬውን ንባብ ቀጥል",
  "Your reading plans are complete": "የንባብ ዕቅዶችዎ ተጠናቀዋል",
  "Your daily readings are up to date": "የዕለት ንባቦችዎ ወቅታዊ ናቸው",
  "View plans": "ዕቅዶችን እይ",
  "Recently opened": "በቅርቡ የተከፈቱ",
  "View history": "ታሪክን እይ",

  // Shared by the personal-library pages.
  "Loading your saved reading and study…": "የተቀመጡ ንባብዎና ጥናትዎ እየተጫኑ ነው…",
  "Retry saved reading and study": "የተቀመጡ ንባብና ጥናትን እንደገና ሞክር",
  "Open the desktop app to save reading plans, bookmarks, and sermon projects on this device.":
    "የንባብ ዕቅዶችን፣ ዕልባቶችንና የስብከት ሥራዎችን በዚህ መሣሪያ ላይ ለማስቀመጥ የዴስክቶፕ መተግበሪያውን ይክፈቱ።",
  "Delete {name}?": "{name} ይሰረዝ?",
  "This removes the saved item from this device. Your Bible, notes, and resources stay available.":
    "ይህ የተቀመጠውን ነገር ከዚህ መሣሪያ ያስወግዳል። መጽሐፍ ቅዱስዎ፣ ማስታወሻዎችዎና መርጃዎችዎ እንዳሉ ይቆያሉ።",
  Delete: "ሰርዝ",
  "Import {abbreviation} ({language}) with {passage} to open this saved passage.":
    "ይህን የተቀመጠ ክፍል ለመክፈት {passage}ን የያዘውን {abbreviation} ({language}) ያስገቡ።",

  // Reading plans.
  "Follow a published reading schedule or build your own.": "የታተመ የንባብ መርሐ ግብር ይከተሉ ወይም የራስዎን ያዘጋጁ።",
  "New plan": "አዲስ ዕቅድ",
  "No saved plans yet": "እስካሁን የተቀመጠ ዕቅድ የለም",
  "Choose a reading schedule or create one with your own daily pace.": "የንባብ መርሐ ግብር ይምረጡ ወይም በራስዎ የዕለት ፍጥነት አንዱን ይፍጠሩ።",
  "Your reading plans": "የንባብ ዕቅዶችዎ",
  "Paused · ": "ቆሟል · ",
  "{complete}/{total} passages": "{complete}/{total} ክፍሎች",
  "Started {date} · {percent}% complete": "የተጀመረው {date} · {percent}% ተጠናቋል",
  " · Paused": " · ቆሟል",
  "Pause plan": "ዕቅዱን አቁም",
  "Resume plan": "ዕቅዱን ቀጥል",
  "Delete {title}": "{title}ን ሰርዝ",
  "Plan complete. Every passage, one day at a time.": "ዕቅዱ ተጠናቋል። እያንዳንዱ ክፍል፣ በየዕለቱ።",
  "This plan starts on {date}. You can read ahead below.": "ይህ ዕቅድ የሚጀምረው {date} ነው። ከታች አስቀድመው ማንበብ ይችላሉ።",
  "You’ve completed all readings due today. You can read ahead below.": "ለዛሬ የደረሱትን ንባቦች በሙሉ አጠናቀዋል። ከታች አስቀድመው ማንበብ ይችላሉ።",
  "Day {n}": "ቀን {n}",
  "Start a reading plan": "የንባብ ዕቅድ ጀምር",
  "Choose your passages and daily pace. You can complete readings at your own pace and catch up on missed days.":
    "ክፍሎችዎንና የዕለት ፍጥነትዎን ይምረጡ። ንባቦችን በራስዎ ፍጥነት ማጠናቀቅና ያመለጡ ቀናትን ማካካስ ይችላሉ።",
  "Plan name": "የዕቅዱ ስም",
  "My daily reading": "የዕለት ንባቤ",
  "Plan Bible": "የዕቅዱ መጽሐፍ ቅዱስ",
  "Read through": "የሚነበበው",
  "All imported books": "የገቡት መጻሕፍት በሙሉ",
  "The Gospels": "ወንጌላት",
  "Start date": "የመጀመሪያ ቀን",
  "Chapters per day": "በቀን የሚነበቡ ምዕራፎች",
  "{c} chapters · {d} days. Only books in this Bible are included.": "{c} ምዕራፎች · {d} ቀናት። በዚህ መጽሐፍ ቅዱስ ውስጥ ያሉ መጻሕፍት ብቻ ተካትተዋል።",
  "Start plan": "ዕቅዱን ጀምር",
  "Choose between 1 and 10 chapters per day.": "በቀን ከ1 እስከ 10 ምዕራፎች ይምረጡ።",
  "This Bible has no chapters for the selected reading plan.": "ይህ መጽሐፍ ቅዱስ ለተመረጠው የንባብ ዕቅድ ምዕራፎች የሉትም።",
  "Enter a plan name and a valid start date.": "የዕቅድ ስምና ትክክለኛ የመጀመሪያ ቀን ያስገቡ።",

  // Bookmarks.
  "No bookmarks yet. Choose Bookmark passage in the verse menu to keep a passage here.":
    "እስካሁን ዕልባት የለም። ክፍልን እዚህ ለማቆየት በቁጥሩ ምናሌ ውስጥ «ክፍሉን በዕልባት አስቀምጥ»ን ይምረጡ።",
  "Bookmark saved": "ዕልባቱ ተቀምጧል",
  "Could not save the bookmark.": "ዕልባቱን ማስቀመጥ አልተቻለም።",

  // Reading reminder.
  "Reading reminder": "የንባብ ማስታወሻ",
  "A little time for today’s reading.": "ለዛሬው ንባብ ትንሽ ጊዜ።",
  "Read now": "አሁን አንብብ",
  "Dismiss reading reminder": "የንባብ ማስታወሻውን አሰናብት",

  // Verse cards.
  "Verse card": "የጥቅስ ካርድ",
  Close: "ዝጋ",
  "Save image": "ምስሉን አስቀምጥ",
  Format: "ቅርጽ",
  Design: "ንድፍ",
  Square: "ካሬ",
  Portrait: "ቁመታዊ",
  Story: "ረጅም ቁመታዊ",
  "Verse card saved": "የጥቅስ ካርዱ ተቀምጧል",
  "Choose verses from one Bible chapter to share.": "ለማጋራት ከአንድ የመጽሐፍ ቅዱስ ምዕራፍ ቁጥሮችን ይምረጡ።",
  "This device could not create an image. You can still copy the quotation.": "ይህ መሣሪያ ምስል መፍጠር አልቻለም። ጥቅሱን አሁንም መቅዳት ይችላሉ።",
  "This verse card is too large.": "ይህ የጥቅስ ካርድ በጣም ትልቅ ነው።",
  "Invalid verse card image.": "የጥቅስ ካርዱ ምስል ትክክል አይደለም።",
  "Choose a valid PNG verse card under 12 MB.": "ከ12 ሜባ በታች የሆነ ትክክለኛ PNG የጥቅስ ካርድ ይምረጡ።",
  "This verse card has invalid dimensions.": "የዚህ የጥቅስ ካርድ መጠን ትክክል አይደለም።",
};
