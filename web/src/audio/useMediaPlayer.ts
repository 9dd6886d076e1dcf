// The docked player's one media element and its life: the playable URL of each source, the kept
// position that waits for the element's length, the saves, the sleep timer, verse following, and
// the element's handlers and keyboard shortcuts. Its controls (MediaPlayer) all read this state.
import { useCallback, useContext, useEffect, useRef, useState, type KeyboardEvent, type MediaHTMLAttributes } from "react";
import { saveMediaPosition, getAudioChapter } from "../native/commands";
import { errorText } from "../native/errors";
import { mediaPositionQueue } from "../native/saveQueue";
import { playableSource } from "../native/media";
import { hostWindow } from "../native/bridge";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { audioEditions } from "../native/contentCatalog";
import { fill, useTranslation } from "../preferences/i18n";
import { rememberActivity } from "../preferences/lastActivity";
import { useStore } from "../stores/store";
import { useDownloads } from "../downloads/DownloadsContext";
import type { MediaLibraryStore } from "../stores/mediaLibraryStore";
import { adjacentChapter, currentVerse, resumeTime, savedPosition, type SleepChoice } from "../stores/playerLogic";
import type { SavedPassage } from "../native/types";
import { ShellContext } from "../shared/ShellContext";
import { supportsTimings, type PlaybackStore } from "../stores/playbackStore";

const SAVE_INTERVAL_MS = 5000;
const LENGTH_WAIT_MS = 3000;
const ELEMENT_TRIES = 3;
// A recording stopped this close to its end counts as played to the end.
const END_MARGIN = 0.25;

/** The last activity of a recording being listened to. */
export function listeningActivity(source: { id: string; name: string; passage: SavedPassage | null }, seconds: number, completed: boolean, at: number) {
  return { kind: "audio" as const, name: source.name, at, passage: source.passage, sourceId: source.id, seconds, completed };
}

export function useMediaPlayer({ playback, media, onMessage }: { playback: PlaybackStore; media: MediaLibraryStore; onMessage: (text: string) => void }) {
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

  const hasChapters = !!nowPlaying?.editionId && !!passage;

  // The handlers of the media element, the same for the docked audio and the page's video.
  const elementProps: MediaHTMLAttributes<HTMLMediaElement> & { src: string | undefined; "data-playback-id": number } = {
    src: url ?? undefined,
    loop: repeat,
    "data-playback-id": nowPlaying?.playbackId ?? 0,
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
          : nowPlaying?.localPath
          ? t("This saved recording could not be played. Try downloading or importing it again.")
          : t("This recording could not be streamed. Check your connection or download the chapter."),
      ),
  };


  return {
    preferences, nowPlaying, opening, timingsRequest, audio, audioHost, url, playing, time, setTime, duration, failed,
    sleep, setSleep, setDeadline, saving, setAttempt, repeat, setRepeat, muted, setMuted, expanded, setExpanded,
    displayFull, elementTry, shell, isVideo, visible, edition, passage, timed, hasChapters, stepChapter, close, seek,
    toggle, saveOffline, setDisplay, leaveExpanded, setVolume, onKeyDown, elementProps,
  };
}
