// The docked audio player: one audio element playing the chosen source (a stream from an
// allowed https address, or a saved file through the asset scheme), with transport, the
// position slider, speed, the sleep timer, verse following, chapter stepping, saving the
// chapter for offline listening, and the keyboard shortcuts of the player. The heading of the
// "Now playing" view (NowPlayingHeader) and the lyrics (Lyrics) are drawn on their own. The player
// stays over 500 lines for a reason: one media element's life (its source, the kept position that
// waits for the length, the saves, the sleep timer and the element's handlers) is one piece of
// state that its controls all read.

import { useCallback, useContext, useEffect, useRef, useState, type KeyboardEvent, type MediaHTMLAttributes, type RefObject } from "react";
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
import { saveMediaPosition, getAudioChapter } from "../native/commands";
import { errorText } from "../native/errors";
import { mediaPositionQueue } from "../native/saveQueue";
import { playableSource } from "../native/media";
import { hostWindow } from "../native/bridge";
import { PLAYBACK_RATES } from "../preferences/appPreferences";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { audioEditions } from "../native/contentCatalog";
import { fill, useTranslation } from "../preferences/i18n";
import { rememberActivity } from "../preferences/lastActivity";
import { useStore } from "../stores/store";
import { useDownloads } from "../downloads/DownloadsContext";
import type { MediaLibraryStore } from "../stores/mediaLibraryStore";
import { adjacentChapter, currentVerse, formatTime, resumeTime, savedPosition, sleepDeadline, SLEEP_CHOICES, type SleepChoice } from "../stores/playerLogic";
import type { SavedPassage, Translation } from "../native/types";
import { ShellContext } from "../shared/ShellContext";
import { Lyrics, lyricsBible } from "./Lyrics";
import { NowPlayingHeader, readPlayingPassage } from "./NowPlayingHeader";
import { supportsTimings, type PlaybackStore } from "../stores/playbackStore";

interface Props {
  playback: PlaybackStore;
  media: MediaLibraryStore;
  onMessage: (text: string) => void;
  /** The installed Bibles, for the lyrics. */
  translations?: readonly Translation[];
}

const noTranslations: readonly Translation[] = [];

const SAVE_INTERVAL_MS = 5000;
const LENGTH_WAIT_MS = 3000;
const ELEMENT_TRIES = 3;
// A recording stopped this close to its end counts as played to the end.
const END_MARGIN = 0.25;

// The decorative background of the "Now playing" view: a fixed row of bar heights (per cent).
const BACKGROUND_BARS = [38, 62, 47, 80, 55, 30, 68, 90, 44, 58, 74, 36, 52, 84, 40, 66, 49, 72, 34, 60, 86, 45, 57, 70];

/** The last activity of a recording being listened to. */
export function listeningActivity(source: { id: string; name: string; passage: SavedPassage | null }, seconds: number, completed: boolean, at: number) {
  return { kind: "audio" as const, name: source.name, at, passage: source.passage, sourceId: source.id, seconds, completed };
}

export function MediaPlayer({ playback, media, onMessage, translations = noTranslations }: Props) {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const downloads = useDownloads();
  const { nowPlaying, opening, error, timings: timingsRequest } = useStore(playback);
  const audio = useRef<HTMLMediaElement>(null);
  // The audio element lives outside the document. In the web view an audio element attached to
  // the page reads a file from a blob URL as a stream of unknown length (duration 0, nothing
  // seekable, the length growing as it plays), so the kept position could never be reached;
  // the same file in an element outside the document has its length and seeks at once.
  const [audioHost] = useState(() => document.createElement("div"));
  // The playable URL with the playback it belongs to: in the render that brings a new source the
  // URL of the previous one is still held, and an element made then would load the old file,
  // take the new source's start and leave the new file's element at 0.
  const [playable, setPlayable] = useState<{ url: string; playbackId: number } | null>(null);
  const url = playable && playable.playbackId === nowPlaying?.playbackId ? playable.url : null;
  const [playing, setPlaying] = useState(false);
  const [time, setTime] = useState(0);
  const [duration, setDuration] = useState(0);
  const [failed, setFailed] = useState("");
  const [sleep, setSleep] = useState<SleepChoice>("off");
  const [deadline, setDeadline] = useState<number | null>(null);
  const [saving, setSaving] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const [repeat, setRepeat] = useState(false);
  const [muted, setMuted] = useState(false);
  const [expanded, setExpanded] = useState(false);
  const [displayFull, setDisplayFull] = useState(false);
  // The kept position of the source until the element has been moved there (see startAtPosition),
  // and whether a start was asked for meanwhile.
  const pendingStart = useRef<{ at: number; play: boolean } | null>(null);
  // Each try gives the source a fresh element (see the length watch below).
  const [elementTry, setElementTry] = useState(0);
  const [awaitingLength, setAwaitingLength] = useState(false);
  const lastSave = useRef(0);
  const checkLength = useRef<(element: HTMLMediaElement) => void>(() => {});
  const metadataLoaded = useRef(false);

  // A saved video plays on the "Bible videos" page only; elsewhere its player is hidden and paused.
  const shell = useContext(ShellContext);
  const page = shell?.page ?? null;
  const isVideo = nowPlaying?.kind === "video";
  const visible = !isVideo || page === "Videos";
  useEffect(() => {
    if (!visible) audio.current?.pause();
  }, [visible]);

  // A player that goes away (its item removed) comes back docked.
  useEffect(() => {
    if (!nowPlaying) setExpanded(false);
  }, [nowPlaying]);

  const edition = nowPlaying?.editionId ? audioEditions().find((candidate) => candidate.id === nowPlaying.editionId) : undefined;
  const passage = nowPlaying?.passage ?? null;

  useEffect(() => {
    if (!error) return;
    onMessage(error);
    playback.clearError();
  }, [error, onMessage, playback]);

  // The playable URL of each new source; the previous one is released.
  useEffect(() => {
    if (!nowPlaying) return;
    const controller = new AbortController();
    let release = () => {};
    setPlayable(null);
    setFailed("");
    // The element of the previous source goes away with its URL and says nothing on the way
    // out, so the button starts from "not playing" until the new element tells otherwise.
    setPlaying(false);
    pendingStart.current = { at: nowPlaying.position, play: nowPlaying.autoPlay && preferences.autoplay };
    setElementTry(0);
    setAwaitingLength(false);
    metadataLoaded.current = false;
    // Streams come only from https addresses the native side resolved; nothing else reaches
    // the media element.
    if (!nowPlaying.localPath && !nowPlaying.url.startsWith("https://")) {
      setFailed(t("This recording could not be streamed. Check your connection or download the chapter."));
      return;
    }
    const playbackId = nowPlaying.playbackId;
    playableSource(nowPlaying, controller.signal)
      .then((opened) => {
        release = opened.release;
        if (!controller.signal.aborted) setPlayable({ url: opened.url, playbackId });
        else opened.release();
      })
      .catch((error) => {
        if (!controller.signal.aborted) onMessage(errorText(error));
      });
    return () => {
      controller.abort();
      release();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [nowPlaying?.playbackId, attempt]);

  const save = useCallback(
    (position?: number) => {
      const element = audio.current;
      // Before the element stands at the kept position its time says nothing about the listening,
      // and saving it would overwrite the kept position with 0.
      if (!nowPlaying || !element || !metadataLoaded.current || pendingStart.current) return Promise.resolve();
      lastSave.current = Date.now();
      const seconds = savedPosition(position ?? element.currentTime);
      // Listening is the last activity too, so Home can offer to continue it.
      if (nowPlaying.kind === "audio") rememberActivity(listeningActivity(nowPlaying, seconds, element.ended, lastSave.current));
      return saveMediaPosition(nowPlaying.id, seconds).then(
        () => undefined,
        (error) => onMessage(fill(t("Playback position could not be saved: {message}"), { message: errorText(error) })),
      );
    },
    [nowPlaying, onMessage, t],
  );

  // The shell saves the position before another source is read.
  useEffect(() => {
    playback.flushPlayer = async () => {
      await save();
      await mediaPositionQueue.settled();
    };
    return () => {
      playback.flushPlayer = async () => {};
    };
  }, [playback, save]);

  useEffect(() => {
    if (audio.current) {
      audio.current.volume = Math.min(1, Math.max(0, preferences.volume));
      audio.current.playbackRate = preferences.playbackRate;
      audio.current.muted = muted;
    }
  }, [preferences.volume, preferences.playbackRate, muted, url]);

  // The length watch: an element that has its metadata but no length yet is looked at twice a
  // second, since its length can arrive without an event. One that still has none after
  // LENGTH_WAIT_MS is replaced by a fresh element for the same file, which in the web view learns
  // it; after the last try the recording starts from the beginning rather than not at all.
  useEffect(() => {
    if (!awaitingLength) return;
    const begun = Date.now();
    const timer = window.setInterval(() => {
      const element = audio.current;
      if (!element || !pendingStart.current) return window.clearInterval(timer);
      checkLength.current(element);
      if (!pendingStart.current || Date.now() - begun < LENGTH_WAIT_MS) return;
      window.clearInterval(timer);
      setAwaitingLength(false);
      if (elementTry < ELEMENT_TRIES - 1) {
        metadataLoaded.current = false;
        setElementTry(elementTry + 1);
        return;
      }
      const pending = pendingStart.current;
      pendingStart.current = null;
      if (pending.play) start(element);
    }, 500);
    return () => window.clearInterval(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [awaitingLength, elementTry]);

  // Verse following: the verse being read while playing, else nothing.
  useEffect(() => {
    const verse = nowPlaying && passage && playing && preferences.followAudio ? currentVerse(nowPlaying.verseTimings, time) : null;
    playback.setReading(verse && nowPlaying && passage ? { sourceId: nowPlaying.id, passage, verse } : null);
  }, [nowPlaying, passage, playing, preferences.followAudio, time, playback]);

  // A playing recording without verse timings gets its publisher's while the text follows it or
  // its lyrics are shown.
  const timed = !!nowPlaying && supportsTimings(nowPlaying);
  const wantsTimings = timed && playing && (preferences.followAudio || preferences.audioLyrics) && nowPlaying.verseTimings.length === 0;
  useEffect(() => {
    if (wantsTimings) void playback.getTimings();
  }, [wantsTimings, nowPlaying?.playbackId, playback]);
  useEffect(() => () => playback.setReading(null), [playback]);

  // The sleep timer: checked every second and when the window shows again.
  useEffect(() => {
    if (deadline === null) return;
    const check = () => {
      if (Date.now() < deadline) return;
      audio.current?.pause();
      setSleep("off");
      setDeadline(null);
      onMessage(t("Playback stopped by the sleep timer."));
    };
    const timer = window.setInterval(check, 1000);
    document.addEventListener("visibilitychange", check);
    window.addEventListener("focus", check);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener("visibilitychange", check);
      window.removeEventListener("focus", check);
    };
  }, [deadline, onMessage, t]);

  const stepChapter = useCallback(
    (step: -1 | 1) => {
      if (!nowPlaying?.editionId || !passage) return;
      const next = adjacentChapter(passage.bookCode, passage.chapter, step);
      if (next) void playback.playChapter({ ...next, editionId: nowPlaying.editionId, startAtBeginning: true });
    },
    [nowPlaying, passage, playback],
  );

  const close = useCallback(async () => {
    audio.current?.pause();
    setExpanded(false);
    if (displayFull) void hostWindow.setFullscreen(false).catch(() => {});
    setDisplayFull(false);
    await save();
    setSleep("off");
    setDeadline(null);
    playback.close();
  }, [playback, save, displayFull]);

  const seek = (to: number) => {
    const element = audio.current;
    if (!element) return;
    const end = Number.isFinite(element.duration) ? element.duration : to;
    // A person's own seek takes the place of the kept position.
    pendingStart.current = null;
    element.currentTime = Math.max(0, Math.min(end, to));
    setTime(element.currentTime);
  };
  // The button follows the element: a start the web view refuses (its autoplay rule) leaves
  // the element paused and fires no event, so the state is read back when the start settles.
  const follow = (element: HTMLMediaElement) => setPlaying(!element.paused && !element.ended);
  const start = (element: HTMLMediaElement) => {
    void element.play().then(
      () => follow(element),
      () => follow(element),
    );
    follow(element);
  };
  const toggle = () => {
    const element = audio.current;
    if (!element) return;
    if (pendingStart.current) {
      // The start waits for the kept position: a recording whose length is not known yet would
      // play from 0 and count its length as it goes. The button keeps offering Play until the
      // element really plays.
      pendingStart.current.play = true;
      return;
    }
    if (element.paused) {
      // A recording that has played to its end starts again from the beginning: the web view's
      // element does not always go back by itself, and would stay at (or near) the end.
      if (element.ended || (Number.isFinite(element.duration) && element.duration > 0 && element.currentTime >= element.duration - END_MARGIN)) {
        element.currentTime = 0;
        setTime(0);
      }
      start(element);
    } else element.pause();
  };

  const saveOffline = async () => {
    if (!nowPlaying?.editionId || !passage) return;
    setSaving(true);
    try {
      await downloads.audio(passage.bookCode, passage.chapter, nowPlaying.name, nowPlaying.editionId);
      const saved = await getAudioChapter(passage.bookCode, passage.chapter, nowPlaying.editionId, false);
      const element = audio.current;
      playback.replaceSource(saved, element?.currentTime ?? 0, !!element && !element.paused);
      void media.reload();
    } catch (error) {
      onMessage(errorText(error));
    } finally {
      setSaving(false);
    }
  };

  const setDisplay = async (on: boolean) => {
    try {
      await hostWindow.setFullscreen(on);
      setDisplayFull(on);
    } catch {
      onMessage(t(on ? "Could not enter full screen." : "Could not exit full screen."));
    }
  };
  // Leaving the "Now playing" view also leaves the display full screen it entered.
  const leaveExpanded = () => {
    setExpanded(false);
    if (displayFull) void setDisplay(false);
  };

  const setVolume = (volume: number) => {
    setMuted(false);
    preferences.update({ volume: Math.round(Math.min(1, Math.max(0, volume)) * 100) / 100 });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    const target = event.target as HTMLElement;
    if (target.closest("input:not([type=range]),textarea,select,[contenteditable],[role=listbox]")) return;
    const element = audio.current;
    if (!element) return;
    const onButton = !!target.closest("button");
    const onSlider = target.matches("input[type=range]");
    const key = event.key;
    if (key === "Escape" && expanded) {
      if (document.querySelector("[role=dialog],[role=menu],[role=listbox],[data-playback-options]")) return;
      leaveExpanded();
      event.preventDefault();
      return;
    }
    if ((key === " " || key === "k") && !onButton) toggle();
    else if (key === "m") setMuted(!element.muted);
    else if (key === "ArrowLeft") seek(element.currentTime - (event.shiftKey ? 15 : 5));
    else if (key === "ArrowRight") seek(element.currentTime + (event.shiftKey ? 15 : 5));
    else if ((key === "ArrowUp" || key === "ArrowDown") && !onSlider) {
      const volume = Math.round(Math.min(1, Math.max(0, element.volume + (key === "ArrowUp" ? 0.05 : -0.05))) * 100) / 100;
      preferences.update({ volume });
    } else if (key === "Home") seek(0);
    else if (key === "End") seek(element.duration);
    else return;
    event.preventDefault();
  };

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
  const hasChapters = !!nowPlaying.editionId && !!passage;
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

  // The kept position can only be reached once the length is known. The web view's media
  // pipeline may report a saved file's metadata with a length of 0 and no seekable range, learn
  // the length seconds later without any durationchange event, or (for an element made while
  // the program is starting) never learn it. So every event of the loading element looks at the
  // length again, the start (and any Play pressed meanwhile) waits for it, and nothing is saved
  // until the element stands at the kept position.
  const startAtPosition = (element: HTMLMediaElement) => {
    if (!Number.isFinite(element.duration) || element.duration <= 0) return;
    setDuration(element.duration);
    const pending = pendingStart.current;
    if (!pending || !nowPlaying) return;
    pendingStart.current = null;
    setAwaitingLength(false);
    element.currentTime = resumeTime(pending.at, element.duration);
    if (pending.play) start(element);
    else follow(element);
  };
  checkLength.current = startAtPosition;

  // The handlers of the media element, the same for the docked audio and the page's video.
  const elementProps: MediaHTMLAttributes<HTMLMediaElement> & { src: string | undefined; "data-playback-id": number } = {
    src: url ?? undefined,
    loop: repeat,
    "data-playback-id": nowPlaying.playbackId,
    onLoadedMetadata: (event) => {
      metadataLoaded.current = true;
      startAtPosition(event.currentTarget);
      if (pendingStart.current) setAwaitingLength(true);
    },
    onDurationChange: (event) => startAtPosition(event.currentTarget),
    onLoadedData: (event) => startAtPosition(event.currentTarget),
    onCanPlay: (event) => startAtPosition(event.currentTarget),
    onCanPlayThrough: (event) => startAtPosition(event.currentTarget),
    onProgress: (event) => startAtPosition(event.currentTarget),
    onStalled: (event) => startAtPosition(event.currentTarget),
    onSuspend: (event) => startAtPosition(event.currentTarget),
    onTimeUpdate: (event) => {
      setTime(event.currentTarget.currentTime);
      if (Date.now() - lastSave.current >= SAVE_INTERVAL_MS) void save();
    },
    onPlay: (event) => follow(event.currentTarget),
    onPlaying: (event) => {
      follow(event.currentTarget);
      void save();
    },
    onPause: (event) => {
      follow(event.currentTarget);
      void save();
    },
    onEmptied: (event) => follow(event.currentTarget),
    onVolumeChange: (event) => setMuted(event.currentTarget.muted),
    onSeeked: (event) => void save(event.currentTarget.ended ? 0 : event.currentTarget.currentTime),
    onEnded: (event) => {
      follow(event.currentTarget);
      void save(0);
      if (sleep === "chapter" || (deadline !== null && Date.now() >= deadline)) {
        setSleep("off");
        setDeadline(null);
        onMessage(t("Playback stopped by the sleep timer."));
      } else if (preferences.autoNextChapter && hasChapters) {
        stepChapter(1);
      }
    },
    onError: () =>
      setFailed(
        isVideo
          ? t("This video could not be played. Check that your desktop supports this format, or import the file again.")
          : nowPlaying.localPath
          ? t("This saved recording could not be played. Try downloading or importing it again.")
          : t("This recording could not be streamed. Check your connection or download the chapter."),
      ),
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
