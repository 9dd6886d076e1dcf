// The sermon's "Linked notes" and "Resources": study notes attached by their link keys and
// imported study resources attached by their ids. A key or id whose note or resource is gone stays
// attached (a restore can bring it back) but shows as unavailable.

import { useCallback, useEffect, useState } from "react";
import { getStudyResources } from "../native/commands";
import { errorText } from "../native/errors";
import { subscribeResourceRevision } from "../native/resourceRevision";
import type { Note } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { secondaryButton } from "../shared/StatusLine";

export interface ResourceName {
  id: number;
  name: string;
}

export interface ResourceList {
  resources: ResourceName[] | null;
  error: string;
  retry: () => void;
}

/** The study resources, read whenever the page shows, the resource revision changes or a retry. */
export function useStudyResourceList(active: boolean): ResourceList {
  const [resources, setResources] = useState<ResourceName[] | null>(null);
  const [error, setError] = useState("");
  const load = useCallback(() => {
    setError("");
    getStudyResources<ResourceName[]>().then(
      (list) => setResources(list.map(({ id, name }) => ({ id, name }))),
      (reason) => {
        setResources(null);
        setError(errorText(reason));
      },
    );
  }, []);
  useEffect(() => {
    if (!active) return;
    load();
    return subscribeResourceRevision(load);
  }, [active, load]);
  return { resources, error, retry: load };
}

const choice = "w-full rounded-lg border border-border bg-background px-3 py-2 text-sm disabled:opacity-50";

function Attach(props: { label: string; placeholder: string; options: Array<{ value: string; label: string }>; onChoose: (value: string) => void }) {
  return (
    <select
      aria-label={props.label}
      className={choice}
      disabled={props.options.length === 0}
      value=""
      onChange={(event) => event.target.value && props.onChoose(event.target.value)}
    >
      <option value="">{props.placeholder}</option>
      {props.options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}

export function LinkedNotes(props: { noteKeys: string[]; notes: readonly Note[]; onChange: (keys: string[]) => void; onOpen: (key: string) => void }) {
  const { t } = useTranslation();
  const byKey = new Map(props.notes.filter((note) => note.linkKey).map((note) => [note.linkKey, note]));
  const attached = new Set(props.noteKeys);
  const options = [...byKey.values()].filter((note) => !attached.has(note.linkKey)).map((note) => ({ value: note.linkKey, label: note.title || t("Untitled note") }));
  return (
    <section aria-label={t("Linked notes")} className="flex flex-col gap-2">
      <h3 className="font-semibold">{t("Linked notes")}</h3>
      <Attach label={t("Attach study note")} placeholder={t("Attach a study note…")} options={options} onChoose={(key) => props.onChange([...props.noteKeys, key])} />
      <ul className="flex flex-col gap-1">
        {props.noteKeys.map((key) => {
          const note = byKey.get(key);
          const title = note ? note.title || t("Untitled note") : t("Note unavailable");
          return (
            <li key={key} className="flex items-center gap-2 text-sm">
              <button type="button" className="flex-1 text-left underline disabled:no-underline disabled:opacity-60" disabled={!note} onClick={() => props.onOpen(key)}>
                {title}
              </button>
              <button type="button" className={secondaryButton} onClick={() => props.onChange(props.noteKeys.filter((other) => other !== key))}>
                {fill(t("Detach {title}"), { title: note?.title || t("note") })}
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

export function SermonResources(props: { resourceIds: number[]; list: ResourceList; onChange: (ids: number[]) => void; onOpen: (id: number) => void }) {
  const { t } = useTranslation();
  const { resources, error, retry } = props.list;
  const byId = new Map((resources ?? []).map((resource) => [resource.id, resource]));
  const attached = new Set(props.resourceIds);
  const options = (resources ?? []).filter((resource) => !attached.has(resource.id)).map((resource) => ({ value: String(resource.id), label: resource.name }));
  return (
    <section aria-label={t("Resources")} className="flex flex-col gap-2">
      <h3 className="font-semibold">{t("Resources")}</h3>
      {error && (
        <div role="alert" className="flex items-center gap-3 rounded-lg border border-destructive p-3 text-sm">
          <span className="flex-1">{t(error)}</span>
          <button type="button" className={secondaryButton} onClick={retry}>
            {t("Retry resources")}
          </button>
        </div>
      )}
      {resources && resources.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("Import documents in split view’s Resources pane to attach them here.")}</p>
      ) : (
        <Attach label={t("Attach sermon resource")} placeholder={t("Attach an imported resource…")} options={options} onChoose={(id) => props.onChange([...props.resourceIds, Number(id)])} />
      )}
      <ul className="flex flex-col gap-1">
        {props.resourceIds.map((id) => {
          const resource = byId.get(id);
          return (
            <li key={id} className="flex items-center gap-2 text-sm">
              <button type="button" className="flex-1 text-left underline disabled:no-underline disabled:opacity-60" disabled={!resource} onClick={() => resource && props.onOpen(resource.id)}>
                {resource ? resource.name : t("Resource unavailable")}
              </button>
              <button type="button" className={secondaryButton} onClick={() => props.onChange(props.resourceIds.filter((other) => other !== id))}>
                {fill(t("Detach {name}"), { name: resource?.name || t("resource") })}
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
