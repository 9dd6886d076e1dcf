// Amharic texts of the "Bible videos" page and the video player.
export const videosAmharic: Record<string, string> = {
  "Watch and explore": "ይመልከቱና ያስሱ",
  "Import videos to watch them offline.": "ቪዲዮዎችን ያስገቡና ከመስመር ውጭ ይመልከቷቸው።",
  "Import video": "ቪዲዮ አስገባ",
  "Open the desktop app for audio playback, downloads, and a persistent local media library. Official video streams are available here.":
    "ለድምፅ ማጫወት፣ ለማውረድና ለቋሚ የሚዲያ ቤተ መጻሕፍት የዴስክቶፕ መተግበሪያውን ይክፈቱ። ይፋዊ የቪዲዮ ስርጭቶች እዚህ ይገኛሉ።",
  "Your offline videos": "ከመስመር ውጭ ያሉ ቪዲዮዎችዎ",
  "Refresh library": "ቤተ መጻሕፍቱን አድስ",
  "Import an MP4 or WebM file under 100 MB to watch it offline.": "ከመስመር ውጭ ለማየት ከ100 ሜባ በታች የሆነ MP4 ወይም WebM ፋይል ያስገቡ።",
  "{size} MB · Saved on this device": "{size} ሜባ · በዚህ መሣሪያ ላይ ተቀምጧል",
  "File unavailable. Import or download it again.": "ፋይሉ አይገኝም። እንደገና ያስገቡት ወይም ያውርዱት።",
  "This video could not be played. Check that your desktop supports this format, or import the file again.":
    "ይህ ቪዲዮ ሊጫወት አልቻለም። ዴስክቶፕዎ ይህን ቅርጸት እንደሚደግፍ ያረጋግጡ፣ ወይም ፋይሉን እንደገና ያስገቡ።",
  "{rate}× speed": "{rate}× ፍጥነት",
};
