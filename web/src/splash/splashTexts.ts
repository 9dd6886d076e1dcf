// The splash page's own texts: the stage messages and its small Amharic table, kept apart from
// the interface dictionary so that the page stays small.

import type { StartupStage } from "../native/types";

export const stageMessages: Record<StartupStage, string> = {
  starting: "Starting Eluvora…",
  library: "Opening your Bible library…",
  study: "Loading your notes and saved study…",
  workspace: "Restoring your reading workspace…",
  ready: "Ready when you are.",
  failed: "Some library data needs attention. Open the app to retry.",
};

export const splashAmharic: Record<string, string> = {
  "Starting Eluvora…": "Eluvora በመጀመር ላይ…",
  "Opening your Bible library…": "የመጽሐፍ ቅዱስ ቤተ መጻሕፍትዎን በመክፈት ላይ…",
  "Loading your notes and saved study…": "ማስታወሻዎችዎን እና የተቀመጠ ጥናትዎን በመጫን ላይ…",
  "Restoring your reading workspace…": "የንባብ የሥራ ቦታዎን በመመለስ ላይ…",
  "Ready when you are.": "ሲዘጋጁ መጀመር ይችላሉ።",
  "Some library data needs attention. Open the app to retry.": "አንዳንድ የቤተ መጻሕፍት ውሂብ አልተጫነም። እንደገና ለመሞከር መተግበሪያውን ይክፈቱ።",
  "A little time in the Word.": "በቃሉ ውስጥ ትንሽ ጊዜ።",
  "Made for quiet moments.": "ለጸጥታ ጊዜዎች የተዘጋጀ።",
  "Continue to app": "ወደ መተግበሪያው ቀጥል",
  "Open app": "መተግበሪያውን ክፈት",
  "Close startup screen": "የመጀመሪያ ማያ ገጹን ዝጋ",
  "Startup screen preview": "የመጀመሪያ ማያ ገጽ ቅድመ እይታ",
  "Startup is taking a little longer. You can open the app now.": "መጀመሩ ትንሽ ጊዜ እየወሰደ ነው። አሁን መተግበሪያውን መክፈት ይችላሉ።",
};
