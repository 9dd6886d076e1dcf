// Amharic texts of the update panel and of the native update sentences it shows; merged into
// the interface dictionary.

export const updatesAmharic: Record<string, string> = {
  "Updates are provided by the Microsoft Store.": "ዝማኔዎች የሚቀርቡት በMicrosoft Store በኩል ነው።",
  "Downloading update…": "ዝማኔውን በማውረድ ላይ…",
  "Opening installer…": "ጫኚውን በመክፈት ላይ…",
  "Checking for updates…": "ዝማኔዎችን በመፈለግ ላይ…",
  "Follow the system installer to finish updating.": "ዝማኔውን ለመጨረስ የስርዓቱን ጫኚ ይከተሉ።",
  "Install the downloaded package.": "የወረደውን ጥቅል ይጫኑ።",
  "The update is ready to install.": "ዝማኔው ለመጫን ዝግጁ ነው።",
  "You’re up to date.": "የቅርብ ጊዜውን ስሪት እየተጠቀሙ ነው።",
  "No update has been published for this installation.": "ለዚህ ጭነት የታተመ ዝማኔ የለም።",
  "Installer format": "የጫኚው ዓይነት",
  "Install update": "ዝማኔውን ጫን",
  "Download update": "ዝማኔውን አውርድ",
  MiB: "MiB",
  "Check for updates": "ዝማኔዎችን ፈልግ",
  "Could not reach the update service. Check your connection and try again.":
    "የዝማኔ አገልግሎቱን ማግኘት አልተቻለም። ግንኙነትዎን አረጋግጠው እንደገና ይሞክሩ።",
  "The update information could not be verified.": "የዝማኔው መረጃ ሊረጋገጥ አልቻለም።",
  "The update download is unavailable. Try again.": "የዝማኔው ውርድ አይገኝም። እንደገና ይሞክሩ።",
  "The update download was interrupted. Try again.": "የዝማኔው ውርድ ተቋርጧል። እንደገና ይሞክሩ።",
  "Could not save the update. Check available storage.": "ዝማኔውን ማስቀመጥ አልተቻለም። ያለውን የማከማቻ ቦታ ያረጋግጡ።",
  "The downloaded update is missing. Download it again.": "የወረደው ዝማኔ አልተገኘም። እንደገና ያውርዱት።",
  "The available update changed. Check again.": "የቀረበው ዝማኔ ተቀይሯል። እንደገና ይፈልጉ።",
  "Download the update before opening the installer.": "ጫኚውን ከመክፈትዎ በፊት ዝማኔውን ያውርዱ።",
};
