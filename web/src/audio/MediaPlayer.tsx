// The docked audio player: one audio element playing the chosen source (a stream from an
// allowed https address, or a saved file through the asset scheme), with transport, the
// position slider, speed, the sleep timer, verse following, chapter stepping, saving the
// chapter for offline listening, and the keyboard shortcuts of the player. The element's life
// and its state are useMediaPlayer's; the heading of the "Now playing" view (NowPlayingHeader)
// and the lyrics (Lyrics) are drawn on their own.

import type { RefObject } from "react";
import { createPortal } from "react-dom";
import { Popover } from "@base-ui/react/popover";
import BookOpen from "lucide-react/icons/book-open";
import Download from "lucide-react/icons/download";
import FastForward from "lucide-react/icons/fast-forward";
import ListMusic from "lucide-react/icons/list-music";
import Maximize2 from "lucide-react/icons/maximize-2";
import Pause from "lucide-react/icons/pause";
import Play from "lucide-react/icons/play";
import Repeat from "lucide-react/icons/repeat";
import Rewind from "lucide-react/icons/rewind";
import SkipBack from "lucide-react/icons/skip-back";
import SkipForward from "lucide-react/icons/skip-forward";
import SlidersHorizontal from "lucide-react/icons/sliders-horizontal";
import Volume2 from "lucide-react/icons/volume-2";
import VolumeX from "lucide-react/icons/volume-x";
import X from "lucide-react/icons/x";
import { PLAYBACK_RATES } from "../preferences/appPreferences";
import { fill, useTranslation } from "../preferences/i18n";
import type { MediaLibraryStore } from "../stores/mediaLibraryStore";
import { adjacentChapter, currentVerse, formatTime, sleepDeadline, SLEEP_CHOICES, type SleepChoice } from "../stores/playerLogic";
import type { Translation } from "../native/types";
import { Lyrics, lyricsBible } from "./Lyrics";
import { NowPlayingHeader, readPlayingPassage } from "./NowPlayingHeader";
import type { PlaybackStore } from "../stores/playbackStore";
import { useMediaPlayer } from "./useMediaPlayer";

interface Props {
  playback: PlaybackStore;
  media: MediaLibraryStore;
  onMessage: (text: string) => void;
  /** The installed Bibles, for the lyrics. */
  translations?: readonly Translation[];
}

const noTranslations: readonly Translation[] = [];

// The decorative background of the "Now playing" view: a fixed row of bar heights (per cent).
const BACKGROUND_BARS = [38, 62, 47, 80, 55, 30, 68, 90, 44, 58, 74, 36, 52, 84, 40, 66, 49, 72, 34, 60, 86, 45, 57, 70];

export function MediaPlayer({ playback, media, onMessage, translations = noTranslations }: Props) {
  const { t } = useTranslation();
  const {
    preferences, nowPlaying, opening, timingsRequest, audio, audioHost, url, playing, time, setTime, duration, failed,
    sleep, setSleep, setDeadline, saving, setAttempt, repeat, setRepeat, muted, setMuted, expanded, setExpanded,
    displayFull, elementTry, shell, isVideo, visible, edition, passage, timed, hasChapters, stepChapter, close, seek,
    toggle, saveOffline, setDisplay, leaveExpanded, setVolume, onKeyDown, elementProps,
  } = useMediaPlayer({ playback, media, onMessage });
  if (!nowPlaying) {
    if (!opening) return null;
    return (
      <aside aria-label={t("Media player")} className="border-t bg-background px-4 py-2 text-sm text-muted-foreground">
        {t("Opening recording…")}
      </aside>
    );
  }

  const title = edition && passage ? `${passage.bookName} ${passage.chapter}` : nowPlaying.name;
  const subtitle = edition ? `${edition.abbreviation} · ${edition.narrator}` : nowPlaying.localPath ? t("Available offline") : t("Streaming online");
  const button = "grid h-9 w-9 place-items-center rounded-full hover:bg-accent disabled:opacity-40";
  // The main control keeps its own colours in every state: the icon stays clear of its circle
  // when hovered, and while the file is still opening it waits (the cursor says so) rather than
  // fading like a control that cannot be used.
  const playButton = "grid h-10 w-10 shrink-0 place-items-center rounded-full bg-primary text-primary-foreground shadow-sm hover:brightness-110 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-primary disabled:cursor-wait";
  const hasLyrics = !!passage && (nowPlaying.verseTimings.length > 0 || timed);
  // A recording that has no timings and cannot be given any is never followed: the pressed
  // "Follow verses" says so rather than doing nothing.
  const untimed = nowPlaying.kind === "audio" && nowPlaying.verseTimings.length === 0 && !timed;
  const readable = !!passage && !!shell && lyricsBible(translations, passage) !== null;
  // What the person who imported the recording wrote about it, or the publisher's credit.
  const attribution = nowPlaying.attribution.trim() !== "" && (
    <section aria-label={t("Recording attribution")} className="flex flex-col gap-1 border-t border-border pt-2" data-recording-attribution="">
      <h3 className="text-xs font-medium text-muted-foreground">{t("Recording attribution")}</h3>
      <p className="max-h-32 overflow-y-auto whitespace-pre-line break-words text-xs">{nowPlaying.attribution}</p>
    </section>
  );
  const getTimings = () => {
    preferences.update({ followAudio: true });
    void playback.getTimings(true);
  };

  if (isVideo) {
    return (
      <aside aria-label={t("Media player")} hidden={!visible} className="border-t bg-background px-4 py-2" data-media-player="" data-video-player="">
        <div className="mx-auto flex max-w-3xl flex-col gap-2">
          <div className="flex items-center gap-2">
            <div className="min-w-0 flex-1">
              <p className="truncate text-sm font-medium" data-player-title="">{nowPlaying.name}</p>
              <p className="truncate text-xs text-muted-foreground">{nowPlaying.localPath ? t("Available offline") : t("Streaming online")}</p>
            </div>
            <select aria-label={t("Playback speed")} value={preferences.playbackRate} onChange={(event) => preferences.update({ playbackRate: Number(event.target.value) })} className="rounded border bg-background px-1 py-1 text-xs">
              {PLAYBACK_RATES.map((rate) => (
                <option key={rate} value={rate}>{fill(t("{rate}× speed"), { rate })}</option>
              ))}
            </select>
            <button type="button" className={button} aria-label={t("Close media player")} title={t("Close media player")} onClick={() => void close()}>
              <X className="h-4 w-4" />
            </button>
          </div>
          {attribution}
          {url && <video key={`${nowPlaying.playbackId}-${elementTry}`} ref={audio as RefObject<HTMLVideoElement>} controls playsInline preload="metadata" className="max-h-[50vh] w-full rounded-xl bg-black" {...elementProps} />}
          {failed && <p role="alert" className="text-xs text-destructive">{failed}</p>}
        </div>
      </aside>
    );
  }

  // The "expanded" layout (and the full-screen player) show every control in the bar; the
  // "minimal" one keeps the bar compact: no 15-second skips, and the speed among the options.
  const full = expanded || preferences.audioPlayerLayout === "expanded";
  const speed = (
    <label className="flex items-center gap-1 text-xs">
      <span className="sr-only">{t("Playback speed")}</span>
      <select aria-label={t("Playback speed")} value={preferences.playbackRate} onChange={(event) => preferences.update({ playbackRate: Number(event.target.value) })} className="rounded border bg-background px-1 py-1">
        {PLAYBACK_RATES.map((rate) => (
          <option key={rate} value={rate}>{`${rate}×`}</option>
        ))}
      </select>
    </label>
  );

  return (
    <aside
      aria-label={t("Media player")}
      data-player-layout={full ? "expanded" : "minimal"}
      className={expanded ? "fixed inset-0 z-40 isolate flex flex-col gap-4 overflow-y-auto bg-background p-6" : "border-t bg-background px-4 py-2"}
      onKeyDown={onKeyDown}
      data-media-player=""
      data-expanded={expanded ? "" : undefined}
    >
      {url && createPortal(<audio key={`${nowPlaying.playbackId}-${elementTry}`} ref={audio as RefObject<HTMLAudioElement>} preload="auto" {...elementProps} />, audioHost)}
      {expanded && (
        <div aria-hidden className="eluvora-audio-bars pointer-events-none fixed inset-x-0 bottom-0 -z-10 flex h-2/3 items-end gap-1 px-6 opacity-[0.07]" data-animated={preferences.animateAudioGradient && playing ? "" : undefined} data-audio-background="">
          {BACKGROUND_BARS.map((height, index) => (
            <span key={index} className="flex-1 rounded-t-full bg-primary" style={{ height: `${height}%`, animationDelay: `${(index % 6) * -0.4}s` }} />
          ))}
        </div>
      )}
      {expanded && <NowPlayingHeader passage={passage} translations={translations} displayFull={displayFull} onDisplay={(on) => void setDisplay(on)} onLeave={leaveExpanded} />}
      <div className="flex flex-wrap items-center gap-2">
        {/* The title keeps a readable width: in a narrow window the controls wrap below it. */}
        <div className="min-w-40 flex-1">
          <p className="truncate text-sm font-medium" data-player-title="">{title}</p>
          <p className="truncate text-xs text-muted-foreground">{subtitle}</p>
        </div>
        <button type="button" className={button} aria-label={t("Previous chapter")} title={t("Previous chapter")} disabled={!hasChapters || !adjacentChapter(passage!.bookCode, passage!.chapter, -1)} onClick={() => stepChapter(-1)}>
          <SkipBack className="h-4 w-4" />
        </button>
        {full && (
          <button type="button" className={button} aria-label={t("Back 15 seconds")} title={t("Back 15 seconds")} onClick={() => seek((audio.current?.currentTime ?? 0) - 15)}>
            <Rewind className="h-4 w-4" />
          </button>
        )}
        <button type="button" className={playButton} aria-label={playing ? t("Pause") : t("Play")} title={playing ? t("Pause") : t("Play")} disabled={!url} aria-busy={!url} onClick={toggle} data-play-button="">
          {playing ? <Pause className="h-5 w-5" fill="currentColor" aria-hidden /> : <Play className="h-5 w-5" fill="currentColor" aria-hidden />}
        </button>
        {full && (
          <button type="button" className={button} aria-label={t("Forward 15 seconds")} title={t("Forward 15 seconds")} onClick={() => seek((audio.current?.currentTime ?? 0) + 15)}>
            <FastForward className="h-4 w-4" />
          </button>
        )}
        <button type="button" className={button} aria-label={t("Next chapter")} title={t("Next chapter")} disabled={!hasChapters || !adjacentChapter(passage!.bookCode, passage!.chapter, 1)} onClick={() => stepChapter(1)}>
          <SkipForward className="h-4 w-4" />
        </button>
        {full && speed}
        <label className="flex items-center gap-1 text-xs">
          <span className="sr-only">{t("Sleep timer")}</span>
          <select
            aria-label={t("Sleep timer")}
            value={sleep}
            onChange={(event) => {
              const choice = event.target.value as SleepChoice;
              setSleep(choice);
              // Stopping at the end of the chapter and repeating it cannot both hold.
              if (choice === "chapter") setRepeat(false);
              setDeadline(sleepDeadline(choice, Date.now()));
            }}
            className="rounded border bg-background px-1 py-1"
          >
            {SLEEP_CHOICES.map((choice) => (
              <option key={choice} value={choice}>
                {choice === "off" ? t("Off") : choice === "chapter" ? t("End of chapter") : fill(t("{n} minutes"), { n: choice })}
              </option>
            ))}
          </select>
        </label>
        <button
          type="button"
          aria-pressed={repeat}
          aria-label={t("Repeat chapter")}
          title={t("Repeat chapter")}
          disabled={sleep === "chapter"}
          className={`${button} aria-pressed:bg-accent`}
          onClick={() => setRepeat(!repeat)}
        >
          <Repeat className="h-4 w-4" />
        </button>
        <Popover.Root>
          <Popover.Trigger className={button} aria-label={t("Playback options")} title={t("Playback options")}>
            <SlidersHorizontal className="h-4 w-4" />
          </Popover.Trigger>
          <Popover.Portal>
            <Popover.Positioner sideOffset={6} align="end" className="z-50">
              <Popover.Popup className="flex w-64 flex-col gap-2 rounded-2xl border border-border bg-popover p-3 text-sm text-popover-foreground shadow-2xl" data-playback-options="">
                <div className="flex items-center gap-2">
                  <button type="button" className={button} aria-label={muted ? t("Unmute") : t("Mute")} title={muted ? t("Unmute") : t("Mute")} onClick={() => setMuted(!muted)}>
                    {muted ? <VolumeX className="h-4 w-4" /> : <Volume2 className="h-4 w-4" />}
                  </button>
                  <input
                    type="range"
                    aria-label={t("Volume")}
                    min={0}
                    max={1}
                    step={0.01}
                    value={preferences.volume}
                    onChange={(event) => setVolume(Number(event.target.value))}
                    className="flex-1"
                  />
                </div>
                {!full && speed}
                <label className="flex items-center gap-2">
                  <input type="checkbox" checked={preferences.animateAudioGradient} onChange={(event) => preferences.update({ animateAudioGradient: event.target.checked })} />
                  {t("Animated background")}
                </label>
                <label className="flex items-center gap-2">
                  <input type="checkbox" checked={preferences.autoNextChapter} onChange={(event) => preferences.update({ autoNextChapter: event.target.checked })} />
                  {t("Continue to next chapter")}
                </label>
                {attribution}
                {timed && nowPlaying.verseTimings.length === 0 && (
                  <button type="button" className="rounded-lg border border-border px-2 py-1 text-left hover:bg-accent disabled:opacity-60" disabled={timingsRequest.loading} onClick={getTimings}>
                    {timingsRequest.loading ? t("Getting timings…") : t("Get verse timings")}
                  </button>
                )}
              </Popover.Popup>
            </Popover.Positioner>
          </Popover.Portal>
        </Popover.Root>
        {hasLyrics && (
          <button type="button" aria-pressed={preferences.audioLyrics} aria-label={t("Lyrics")} title={t("Lyrics")} className={`${button} aria-pressed:bg-accent`} onClick={() => preferences.update({ audioLyrics: !preferences.audioLyrics })}>
            <ListMusic className="h-4 w-4" />
          </button>
        )}
        {readable && (
          <button type="button" className="flex items-center gap-1 rounded-lg border px-2 py-1 text-xs hover:bg-accent" onClick={() => readPlayingPassage(shell!, translations, passage!)}>
            <BookOpen className="h-3 w-3" aria-hidden />
            {t("Read passage")}
          </button>
        )}
        <button type="button" aria-pressed={preferences.followAudio} className="rounded-lg border px-2 py-1 text-xs aria-pressed:bg-accent" onClick={() => preferences.update({ followAudio: !preferences.followAudio })}>
          {t("Follow verses")}
        </button>
        {hasChapters && !nowPlaying.localPath && (
          <button type="button" className="flex items-center gap-1 rounded-lg border px-2 py-1 text-xs" disabled={saving} onClick={() => void saveOffline()}>
            <Download className="h-3 w-3" />
            {saving ? t("Saving…") : t("Save for offline")}
          </button>
        )}
        {!expanded && (
          <button type="button" className={button} aria-label={t("Open full-screen player")} title={t("Open full-screen player")} onClick={() => setExpanded(true)}>
            <Maximize2 className="h-4 w-4" />
          </button>
        )}
        <button type="button" className={button} aria-label={t("Close media player")} title={t("Close media player")} onClick={() => void close()}>
          <X className="h-4 w-4" />
        </button>
      </div>
      <div className="mt-1 flex items-center gap-2 text-xs tabular-nums text-muted-foreground">
        <span>{formatTime(time)}</span>
        <input
          type="range"
          aria-label={t("Playback position")}
          min={0}
          max={duration || 0}
          step={0.1}
          value={Math.min(time, duration || 0)}
          onChange={(event) => setTime(Number(event.target.value))}
          onPointerUp={(event) => seek(Number(event.currentTarget.value))}
          onKeyUp={(event) => seek(Number(event.currentTarget.value))}
          className="flex-1"
        />
        <span>{`\u2212${formatTime(Math.max(0, duration - time))}`}</span>
      </div>
      {untimed && preferences.followAudio && (
        <p role="status" className="mt-1 text-xs text-muted-foreground" data-follow-notice="">
          {t("Verse timings are not supplied for this recording.")}
        </p>
      )}
      {/* The "Now playing" view always has its lyrics, or says what they need. */}
      {passage && ((hasLyrics && preferences.audioLyrics) || expanded) && (
        <Lyrics
          passage={passage!}
          timings={nowPlaying.verseTimings}
          translations={translations}
          currentVerse={currentVerse(nowPlaying.verseTimings, time)}
          onSeek={seek}
          onBrowseBibles={shell ? () => shell.navigate("Catalog") : undefined}
          timingsRequest={timingsRequest}
          onGetTimings={timed ? getTimings : undefined}
        />
      )}
      {failed && (
        <p role="alert" className="mt-1 flex items-center gap-2 text-xs text-destructive">
          {failed}
          <button type="button" className="underline" onClick={() => setAttempt((value) => value + 1)}>
            {t("Retry")}
          </button>
        </p>
      )}
    </aside>
  );
}
