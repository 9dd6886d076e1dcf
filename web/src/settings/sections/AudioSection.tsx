// Settings › Audio & video.

import { useAppPreferences } from "../../preferences/AppPreferencesProvider";
import { fill, useTranslation } from "../../preferences/i18n";
import { useShellStores } from "../../shared/ShellStores";
import { isBuilt, type Page } from "../../shared/pages";
import { useStore } from "../../stores/store";
import { audioEditions } from "../../native/contentCatalog";
import { isAndroid } from "../../native/bridge";
import { playerLayoutChoices, playbackRateChoices } from "../settingsSections";
import { ChoiceRow, outlineButton, Row, SelectRow, SwitchRow } from "./settingRows";

export function AudioSection({ go }: { go: (page: Page) => void }) {
  const preferences = useAppPreferences();
  const { t } = useTranslation();
  const stores = useShellStores();
  const { items } = useStore(stores.media);
  const editions = audioEditions();
  const audioCount = items.filter((item) => item.kind === "audio").length;
  const videoCount = items.filter((item) => item.kind === "video").length;
  return (
    <>
      {!isAndroid() && (
        <ChoiceRow title="Player layout" value={preferences.audioPlayerLayout} choices={playerLayoutChoices} onChange={(audioPlayerLayout) => preferences.update({ audioPlayerLayout })} />
      )}
      <SwitchRow title="Automatic next chapter" checked={preferences.autoNextChapter} onChange={(on) => preferences.update({ autoNextChapter: on })} />
      {editions.length > 0 && (
        <SelectRow
          title="Bible recording"
          value={editions.some((edition) => edition.id === preferences.audioEdition) ? preferences.audioEdition : editions[0].id}
          choices={editions.map((edition) => ({ value: edition.id, label: `${edition.abbreviation} · ${edition.narrator}` }))}
          onChange={(audioEdition) => preferences.update({ audioEdition })}
        />
      )}
      <SelectRow
        title="Playback speed"
        value={String(preferences.playbackRate)}
        choices={playbackRateChoices.map((rate) => ({ value: String(rate), label: `${rate}×` }))}
        onChange={(rate) => preferences.update({ playbackRate: Number(rate) })}
      />
      <Row title="Starting volume">
        <span className="flex items-center gap-2">
          <input
            type="range"
            min={0}
            max={100}
            step={1}
            value={Math.round(preferences.volume * 100)}
            aria-label={t("Starting volume")}
            onChange={(event) => preferences.update({ volume: Number(event.target.value) / 100 })}
          />
          <span className="w-10 text-end text-xs tabular-nums">{Math.round(preferences.volume * 100)}%</span>
        </span>
      </Row>
      <SwitchRow title="Play when opened" checked={preferences.autoplay} onChange={(on) => preferences.update({ autoplay: on })} />
      <SwitchRow title="Follow audio verses" checked={preferences.followAudio} onChange={(on) => preferences.update({ followAudio: on })} />
      {(isBuilt("Audio") || isBuilt("Videos")) && (
        <>
          <h4 className="text-xs font-semibold text-muted-foreground">{t("Saved recordings")}</h4>
          <Row title="Your offline media" description={fill(t("{a} audio recordings · {v} videos"), { a: audioCount, v: videoCount })}>
            <span className="flex gap-2">
              {isBuilt("Audio") && (
                <button type="button" className={outlineButton} onClick={() => go("Audio")}>
                  {t("Manage audio")}
                </button>
              )}
              {isBuilt("Videos") && (
                <button type="button" className={outlineButton} onClick={() => go("Videos")}>
                  {t("Manage videos")}
                </button>
              )}
            </span>
          </Row>
        </>
      )}
    </>
  );
}
