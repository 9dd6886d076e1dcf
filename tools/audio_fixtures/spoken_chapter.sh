#!/usr/bin/env bash
# Makes a test recording of a KJV chapter: each verse spoken by espeak-ng from the text of
# Debian's engKJV2006eb module, the verses joined with sox and encoded as MP3 with lame, and
# a publisher-style timing file whose verse times are the measured lengths of the spoken
# verses (so verse following can be checked against truth).
#
#   spoken_chapter.sh OUT_DIR BOOK_NAME BOOK_NUMBER CHAPTER FIRST_VERSE LAST_VERSE AUDIO_NAME VOICE
#
# Writes OUT_DIR/AUDIO_NAME (the recording) and OUT_DIR/timing.json.
set -euo pipefail
out="$1" book="$2" number="$3" chapter="$4" first="$5" last="$6" audio="$7" voice="$8"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
start=0
verses=""
parts=()
for ((v = first; v <= last; v++)); do
  text="$(diatheke -b engKJV2006eb -f plain -k "$book $chapter:$v" | head -n 1 | sed -e 's/^[^:]*:[0-9]*: *//' -e 's/<[^>]*>//g')"
  espeak-ng -s 200 -w "$work/$v.wav" "$text"
  length="$(soxi -D "$work/$v.wav")"
  end="$(awk -v a="$start" -v b="$length" 'BEGIN { printf "%.6f", a + b }')"
  verses+="${verses:+,}{\"v\":$v,\"start\":$(printf '%.3f' "$start"),\"end\":$(printf '%.3f' "$end")}"
  start="$end"
  parts+=("$work/$v.wav")
done
sox "${parts[@]}" "$work/chapter.wav"
lame --quiet -b 48 "$work/chapter.wav" "$out/$audio"
printf '{"audio":"%s","translation":"KJV","book_num":%s,"chapter":%s,"voice":"%s","verses":[%s]}\n' \
  "$audio" "$number" "$chapter" "$voice" "$verses" > "$out/timing.json"
