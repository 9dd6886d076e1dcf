// Amharic texts of first-run setup.

export const setupAmharic: Record<string, string> = {
  "Welcome to Eluvora": "ወደ Eluvora እንኳን ደህና መጡ",
  "Choose your language and appearance. {bible} is your starting Bible.": "ቋንቋዎንና ገጽታዎን ይምረጡ። {bible} የመጀመሪያ መጽሐፍ ቅዱስዎ ነው።",
  "Setup progress": "የማዋቀር ሂደት",
  "{step} / 3 · {name}": "{step} / 3 · {name}",
  "Choose your language": "ቋንቋዎን ይምረጡ",
  "Setup language": "የማዋቀሪያ ቋንቋ",
  "Start with {bible}": "በ{bible} ይጀምሩ",
  books: "መጻሕፍት",
  Installed: "ተጭኗል",
  "Download once, then read offline.": "አንድ ጊዜ ያውርዱ፣ ከዚያ ያለ በይነመረብ ያንብቡ።",
  "Choose your appearance": "ገጽታዎን ይምረጡ",
  "Setup appearance": "የማዋቀሪያ ገጽታ",
  "Text size · {size}px": "የጽሑፍ መጠን · {size}px",
  "Setup text size": "የማዋቀሪያ የጽሑፍ መጠን",
  "Preparing your Bible…": "መጽሐፍ ቅዱስዎ በመዘጋጀት ላይ ነው…",
  "Set up later": "በኋላ ያዋቅሩ",
  "You can change these choices in Settings.": "እነዚህን ምርጫዎች በቅንብሮች ውስጥ መቀየር ይችላሉ።",
  "Your Bible could not be opened. Retry to finish setup.": "መጽሐፍ ቅዱስዎ ሊከፈት አልቻለም። ማዋቀሩን ለመጨረስ እንደገና ይሞክሩ።",
};
