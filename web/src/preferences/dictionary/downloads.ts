// Amharic texts of the download controller, its toasts and the Downloads drawer; merged into
// the interface dictionary.

export const downloadsAmharic: Record<string, string> = {
  Downloads: "ውርዶች",
  "Save once, read and listen offline": "አንዴ ያስቀምጡ፣ ያለ ኢንተርኔት ያንብቡ እና ያዳምጡ",
  "No downloads in progress": "በሂደት ላይ ያለ ውርድ የለም",
  "Download progress": "የውርድ ሂደት",
  "Dismiss download error": "የውርድ ስህተቱን ዝጋ",
  "Retry download": "ውርዱን እንደገና ይሞክሩ",
  "This download did not report completion. Retry starts from the beginning; installed content is kept.":
    "ይህ ውርድ መጠናቀቁን አላሳወቀም። እንደገና መሞከር ከመጀመሪያው ይጀምራል፤ የተጫነው ይዘት እንዳለ ይቆያል።",
  "Cancelling download…": "ውርዱ በመሰረዝ ላይ…",
  "Saving to your offline library…": "ከመስመር ውጭ ወደሚሠራው ቤተ መጻሕፍትዎ በማስቀመጥ ላይ…",
  "Checking the downloaded content…": "የወረደውን ይዘት በማረጋገጥ ላይ…",
  "Downloading…": "በማውረድ ላይ…",
  "{received} / {total} chapters saved": "ከ{total} ምዕራፎች {received} ተቀምጠዋል",
  "{received} chapters saved": "{received} ምዕራፎች ተቀምጠዋል",
  "Saved to your offline library.": "ከመስመር ውጭ ወደሚሠራው ቤተ መጻሕፍትዎ ተቀምጧል።",
  "Download cancelled.": "ውርዱ ተሰርዟል።",
  "Another download is in progress.": "ሌላ ውርድ በሂደት ላይ ነው።",
  "Free up some device storage, then retry the download.": "በመሣሪያዎ ላይ ቦታ ያስለቅቁ፣ ከዚያ ውርዱን እንደገና ይሞክሩ።",
  "Cancel download": "ውርዱን ሰርዝ",
  Download: "አውርድ",
  "Cancelling…": "በመሰረዝ ላይ…",
  "Checking content": "ይዘቱን በማረጋገጥ ላይ",
  "Saving…": "በማስቀመጥ ላይ…",
  "In progress": "በሂደት ላይ",
  "Starting download…": "ውርዱ በመጀመር ላይ…",
  "{percent}% downloaded": "{percent}% ወርዷል",
  "{received} MB downloaded": "{received} ሜጋባይት ወርዷል",
};
