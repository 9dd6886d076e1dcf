// The "Sermons" page: sermon projects with a manuscript, an outline, preparation notes and
// quotations. The open project is a working copy that saves itself 600 ms after the last change,
// at once when the page stops showing, and through "Save sermon".

import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { isNative } from "../native/bridge";
import { errorText } from "../native/errors";
import type { PersonalRecord, SavedPassage } from "../native/types";
import type { DocNode } from "../notes/noteDocument";
import { fill, useTranslation } from "../preferences/i18n";
import { useOpenSavedPassage } from "../personal/BookmarksScreen";
import { ModalDialog } from "../shared/ModalDialog";
import { primaryButton, secondaryButton, StatusLine } from "../shared/StatusLine";
import { passageLabel } from "../personal/savedPassage";
import { registerPageFlush } from "../shared/closeFlush";
import { useShellStores } from "../shared/ShellStores";
import { useStore, useStoreSelection } from "../stores/store";
import { PassageChooser } from "../notes/PassageChooser";
import { useNoteEditors } from "../notes/NoteEditors";
import { useShell } from "../shared/ShellContext";
import { NotesSwitch } from "../notes/NotesSwitch";
import { LinkedNotes, SermonResources, useStudyResourceList } from "./SermonLinks";
import { newProject, openingTab, scriptureQuotation, typedQuotation, type SermonProject, type SermonQuotation } from "./sermonProject";
import { SermonSaver, type SermonSaverState } from "./sermonSaver";

// The editor loads with the first manuscript opened, not with the window.
const ManuscriptEditor = lazy(() => import("./ManuscriptEditor").then((module) => ({ default: module.ManuscriptEditor })));

const asProject = (record: PersonalRecord) => record as unknown as SermonProject;
const field = "w-full rounded-lg border border-border bg-background px-3 py-2 text-sm";
const outlinePlaceholder = ["Opening", "", "1. First point", "2. Second point", "3. Application", "", "Closing"];

export function SermonsScreen({ active }: { active: boolean }) {
  const { t } = useTranslation();
  const stores = useShellStores();
  const state = useStore(stores.personal);
  const openPassage = useOpenSavedPassage();
  const shell = useShell();
  const editors = useNoteEditors();
  const notes = useStore(stores.notes).notes;
  const resourceList = useStudyResourceList(active);
  const [view, setView] = useState<SermonSaverState>({ project: null, dirty: false, saving: false, deleting: false, error: "" });
  const saver = useMemo(
    () => new SermonSaver({ save: (project) => stores.personal.save({ kind: "sermon", item: project as unknown as PersonalRecord }), onChange: setView }),
    [stores.personal],
  );
  const [tab, setTab] = useState<"manuscript" | "preparation">("manuscript");
  const [creating, setCreating] = useState(false);
  const [quoting, setQuoting] = useState(false);
  const [choosing, setChoosing] = useState(false);
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  const [deleting, setDeleting] = useState<SermonProject | null>(null);
  const projects = state.sermons.map(asProject);
  const open = view.project;
  const ready = isNative() && !state.loading && !state.error;

  // Leaving the page saves at once.
  useEffect(() => {
    if (!active) saver.flush().catch(() => {});
  }, [active, saver]);

  // Closing the window saves the working copy first; a failed save keeps the window open.
  useEffect(() => registerPageFlush(() => saver.flush()), [saver]);

  // While changes are unsaved, leaving asks the web view's standard confirmation.
  useEffect(() => {
    if (!view.dirty) return;
    const onLeave = (event: BeforeUnloadEvent) => event.preventDefault();
    window.addEventListener("beforeunload", onLeave);
    return () => window.removeEventListener("beforeunload", onLeave);
  }, [view.dirty]);

  const edit = (change: Partial<SermonProject>) => open && saver.edit(open.id, change);
  // The manuscript editor is handed callbacks that stay the same from key to key, so that typing
  // elsewhere on the page does not draw it again.
  const latest = useRef({ open, openPassage });
  latest.current = { open, openPassage };
  const openTitle = useCallback(() => latest.current.open?.title ?? "", []);
  const changeManuscript = useCallback(
    (manuscript: DocNode) => {
      const current = latest.current.open;
      if (current) saver.edit(current.id, { manuscript });
    },
    [saver],
  );
  const followPassage = useCallback((passage: SavedPassage) => void latest.current.openPassage(passage), []);
  const save = () => saver.flush().catch(() => {});

  const choose = async (project: SermonProject) => {
    await saver.flush().catch(() => {});
    saver.open(project);
    setTab(openingTab(project));
  };

  // Opening a linked note or resource saves the sermon first, so nothing waits behind a dialog.
  const openNote = async (key: string) => {
    await saver.flush().catch(() => {});
    await editors?.openLinkedNote(key).catch((error) => shell.showMessage(t(errorText(error))));
  };
  const openResource = async (id: number) => {
    await saver.flush().catch(() => {});
    shell.openResource?.(id);
  };

  const status = view.saving
    ? t("Saving sermon…")
    : view.error
      ? t("Changes awaiting save")
      : view.dirty
        ? t("Unsaved changes")
        : t("Saved on this device");

  const addQuotation = (quotation: SermonQuotation) => {
    if (!open) return;
    edit({ quotations: [...open.quotations, quotation] });
  };

  return (
    <>
    <NotesSwitch current="Sermons" />
    <section className="mx-auto flex w-full max-w-6xl flex-col gap-4 p-6" aria-labelledby="sermons-title">
      <header className="flex flex-wrap items-end gap-3">
        <div className="flex-1">
          <p className="text-xs font-medium uppercase tracking-wide text-muted-foreground">{t("From study to teaching")}</p>
          <h2 id="sermons-title" className="font-display text-2xl font-semibold tracking-tight">{t("Sermon projects")}</h2>
          <p className="text-sm text-muted-foreground">{t("Write your manuscript and keep its outline, quotations, and study notes together.")}</p>
        </div>
        <button type="button" className={primaryButton} disabled={!ready || view.saving} onClick={() => setCreating(true)} data-new-sermon="">
          {t("New sermon")}
        </button>
      </header>
      <StatusLine state={state} store={stores.personal} />
      {!state.loading && projects.length === 0 && !open ? (
        <div className="rounded-xl border border-dashed border-border p-8 text-center">
          <p className="font-semibold">{t("Prepare your next message")}</p>
          <p className="text-sm text-muted-foreground">{t("Create a project to gather the shape of your sermon and the study behind it.")}</p>
        </div>
      ) : (
        <div className="flex flex-wrap items-start gap-4">
          <ul className="flex max-w-xs flex-[1_1_12rem] flex-col gap-2" aria-label={t("Sermon projects")}>
            {projects.map((project) => {
              const shown = open?.id === project.id ? open : project;
              return (
                <li key={project.id}>
                  <button
                    type="button"
                    aria-current={open?.id === project.id ? "true" : undefined}
                    className={`w-full rounded-xl border border-border p-3 text-left ${open?.id === project.id ? "bg-muted" : ""}`}
                    onClick={() => void choose(project)}
                  >
                    <span className="block font-medium">{open?.id === project.id ? shown.title || t("Untitled sermon") : project.title}</span>
                    <span className="block text-xs text-muted-foreground">
                      {fill(t("{n} quotations · {m} linked notes"), { n: String(shown.quotations.length), m: String(shown.noteKeys.length) })}
                    </span>
                  </button>
                </li>
              );
            })}
          </ul>
          {open ? (
            <section aria-label={t("Sermon workspace")} className="flex min-w-0 flex-[3_1_24rem] flex-col gap-3">
              <div className="flex flex-wrap items-center gap-2">
                <input
                  aria-label={t("Sermon title")}
                  className={`${field} basis-full font-display text-xl font-semibold`}
                  maxLength={120}
                  value={open.title}
                  onChange={(event) => edit({ title: event.target.value })}
                />
                <span role="status" className="flex-1 text-xs text-muted-foreground">{status}</span>
                <button type="button" className={secondaryButton} disabled={!view.dirty || view.saving} onClick={() => void save()}>
                  {t("Save sermon")}
                </button>
                <button type="button" className={secondaryButton} disabled={state.busy || view.deleting} onClick={() => setDeleting(open)}>
                  {fill(t("Delete {title}"), { title: open.title || t("Untitled sermon") })}
                </button>
              </div>
              {view.error && (
                <div role="alert" className="flex items-center gap-3 rounded-lg border border-destructive p-3 text-sm">
                  <span className="flex-1">{fill(t("Could not save your sermon: {message}"), { message: t(view.error) })}</span>
                  <button type="button" className={secondaryButton} onClick={() => void save()}>
                    {t("Retry sermon save")}
                  </button>
                </div>
              )}
              <div role="tablist" aria-label={t("Sermon writing")} className="flex gap-1">
                {([["manuscript", t("Manuscript")], ["preparation", t("Preparation")]] as const).map(([name, label]) => (
                  <button key={name} type="button" role="tab" aria-selected={tab === name} className={`${secondaryButton} ${tab === name ? "bg-muted" : ""}`} onClick={() => setTab(name)}>
                    {label}
                  </button>
                ))}
              </div>
              {/* The manuscript stays mounted while the page lives, so its undo history survives tab switches. */}
              <div role="tabpanel" hidden={tab !== "manuscript"} aria-label={t("Manuscript")}>
                <Suspense fallback={<p role="status">{t("Opening manuscript…")}</p>}>
                  <ManuscriptEditor
                    projectId={open.id}
                    manuscript={open.manuscript ?? undefined}
                    quotations={open.quotations}
                    title={openTitle}
                    translations={translations}
                    onChange={changeManuscript}
                    onPassage={followPassage}
                  />
                </Suspense>
              </div>
              {tab === "preparation" && (
                <div role="tabpanel" aria-label={t("Preparation")} className="flex flex-col gap-4">
                  <label className="flex flex-col gap-1 text-sm font-medium">
                    {t("Outline")}
                    <textarea className={`${field} min-h-40`} maxLength={200_000} placeholder={outlinePlaceholder.map((line) => t(line)).join("\n")} value={open.outline} onChange={(event) => edit({ outline: event.target.value })} />
                  </label>
                  <label className="flex flex-col gap-1 text-sm font-medium">
                    {t("Preparation notes")}
                    <textarea className={`${field} min-h-32`} maxLength={200_000} placeholder={t("Context, observations, illustrations, and questions…")} value={open.notes} onChange={(event) => edit({ notes: event.target.value })} />
                  </label>
                  <section aria-label={t("Quotations")} className="flex flex-col gap-2">
                    <div className="flex items-center gap-2">
                      <h3 className="flex-1 font-semibold">{t("Quotations")}</h3>
                      <button type="button" className={secondaryButton} disabled={translations.length === 0} onClick={() => setChoosing(true)}>{t("Quote Scripture")}</button>
                      <button type="button" className={secondaryButton} onClick={() => setQuoting(true)}>{t("Add quotation")}</button>
                    </div>
                    {open.quotations.length === 0 && <p className="text-sm text-muted-foreground">{t("Collect Scripture and quotations with their sources.")}</p>}
                    <ul className="flex flex-col gap-2">
                      {open.quotations.map((quotation) => (
                        <li key={quotation.id} className="rounded-lg border border-border p-3 text-sm">
                          <p className="whitespace-pre-line">{quotation.text}</p>
                          <div className="mt-2 flex items-center gap-2 text-xs text-muted-foreground">
                            <span className="flex-1">
                              {quotation.passage ? (
                                <button type="button" className="underline" onClick={() => void openPassage(quotation.passage!)}>
                                  {`${passageLabel(quotation.passage)} · ${quotation.passage.abbreviation}`}
                                </button>
                              ) : (
                                quotation.source || t("Source not recorded")
                              )}
                            </span>
                            <button
                              type="button"
                              className="underline"
                              onClick={() => edit({ quotations: open.quotations.filter((q) => q.id !== quotation.id) })}
                            >
                              {fill(t("Remove quotation {source}"), { source: quotation.source || quotation.id })}
                            </button>
                          </div>
                        </li>
                      ))}
                    </ul>
                  </section>
                  <LinkedNotes noteKeys={open.noteKeys} notes={notes} onChange={(noteKeys) => edit({ noteKeys })} onOpen={(key) => void openNote(key)} />
                  <SermonResources resourceIds={open.resourceIds} list={resourceList} onChange={(resourceIds) => edit({ resourceIds })} onOpen={(id) => void openResource(id)} />
                </div>
              )}
            </section>
          ) : (
            <p className="flex-[3_1_24rem] text-sm text-muted-foreground">{t("Choose a sermon project to open its workspace.")}</p>
          )}
        </div>
      )}
      {creating && (
        <NewSermonDialog
          busy={state.busy}
          onCancel={() => setCreating(false)}
          onCreate={async (name) => {
            await saver.flush().catch(() => {});
            const project = newProject(name, Date.now());
            await stores.personal.save({ kind: "sermon", item: project as unknown as PersonalRecord });
            saver.open(project);
            setTab("manuscript");
            setCreating(false);
          }}
        />
      )}
      {choosing && open && (
        <PassageChooser
          translations={translations}
          mode="sermon"
          onClose={() => setChoosing(false)}
          onChoose={async (passage, verses) => {
            // A quotation from Scripture is saved at once rather than after the pause.
            saver.edit(open.id, { quotations: [...open.quotations, scriptureQuotation(passage, verses)] });
            await saver.flush();
          }}
        />
      )}
      {quoting && (
        <QuotationDialog
          onCancel={() => setQuoting(false)}
          onAdd={(text, source) => {
            addQuotation(typedQuotation(text, source));
            setQuoting(false);
          }}
        />
      )}
      {deleting && (
        <div role="alertdialog" aria-label={fill(t("Delete {name}?"), { name: deleting.title || t("Untitled sermon") })} className="rounded-xl border border-border p-4">
          <DeleteBody
            name={deleting.title || t("Untitled sermon")}
            busy={state.busy || view.deleting}
            onCancel={() => setDeleting(null)}
            onDelete={async () => {
              await saver.remove(deleting.id, () => stores.personal.remove("sermon", deleting.id));
              setDeleting(null);
            }}
          />
        </div>
      )}
    </section>
    </>
  );
}

// Escape closes it as its "Cancel" does.
function Dialog(props: { title: string; description: string; onClose: () => void; children: React.ReactNode }) {
  return (
    <ModalDialog
      onClose={props.onClose}
      outsidePress={false}
      label={props.title}
      backdropClassName="fixed inset-0 z-50 bg-black/40"
      className="fixed top-1/2 left-1/2 z-50 flex max-h-[calc(100vh-2rem)] w-[min(32rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col gap-3 overflow-y-auto rounded-xl border border-border bg-background p-5 shadow-xl"
    >
      <h3 className="text-lg font-semibold">{props.title}</h3>
      <p className="text-sm text-muted-foreground">{props.description}</p>
      {props.children}
    </ModalDialog>
  );
}

export function NewSermonDialog(props: { busy: boolean; onCancel: () => void; onCreate: (name: string) => Promise<void> }) {
  const { t } = useTranslation();
  const [name, setName] = useState("");
  const [error, setError] = useState("");
  const [running, setRunning] = useState(false);
  return (
    <Dialog title={t("New sermon project")} description={t("Give your message a working title. Your writing saves automatically.")} onClose={props.onCancel}>
      <form
        className="flex flex-col gap-3"
        onSubmit={(event) => {
          event.preventDefault();
          setRunning(true);
          setError("");
          props.onCreate(name).then(
            () => setRunning(false),
            (e) => {
              setRunning(false);
              setError(t(errorText(e)));
            },
          );
        }}
      >
        <label className="flex flex-col gap-1 text-sm font-medium">
          {t("Project name")}
          <input className={field} required maxLength={120} value={name} autoFocus onChange={(event) => setName(event.target.value)} />
        </label>
        {error && <p role="alert" className="text-sm text-destructive">{error}</p>}
        <div className="flex justify-end gap-2">
          <button type="button" className={secondaryButton} onClick={props.onCancel}>{t("Cancel")}</button>
          <button type="submit" className={primaryButton} disabled={props.busy || running || name.trim() === ""}>{t("Create sermon")}</button>
        </div>
      </form>
    </Dialog>
  );
}

export function QuotationDialog(props: { onCancel: () => void; onAdd: (text: string, source: string) => void }) {
  const { t } = useTranslation();
  const [text, setText] = useState("");
  const [source, setSource] = useState("");
  return (
    <Dialog title={t("Add quotation")} description={t("Keep the wording and source together for your message.")} onClose={props.onCancel}>
      <form
        className="flex flex-col gap-3"
        onSubmit={(event) => {
          event.preventDefault();
          if (text.trim() !== "") props.onAdd(text, source);
        }}
      >
        <label className="flex flex-col gap-1 text-sm font-medium">
          {t("Quotation")}
          <textarea className={`${field} min-h-28`} required maxLength={50_000} value={text} autoFocus onChange={(event) => setText(event.target.value)} />
        </label>
        <label className="flex flex-col gap-1 text-sm font-medium">
          {t("Source")}
          <input className={field} maxLength={500} placeholder={t("Author, title, and page")} value={source} onChange={(event) => setSource(event.target.value)} />
        </label>
        <div className="flex justify-end gap-2">
          <button type="button" className={secondaryButton} onClick={props.onCancel}>{t("Cancel")}</button>
          <button type="submit" className={primaryButton} disabled={text.trim() === ""}>{t("Add quotation")}</button>
        </div>
      </form>
    </Dialog>
  );
}

function DeleteBody(props: { name: string; busy: boolean; onCancel: () => void; onDelete: () => Promise<void> }) {
  const { t } = useTranslation();
  const [error, setError] = useState("");
  return (
    <>
      <p className="font-semibold">{fill(t("Delete {name}?"), { name: props.name })}</p>
      <p className="text-sm text-muted-foreground">{t("This removes the saved item from this device. Your Bible, notes, and resources stay available.")}</p>
      {error && <p role="alert" className="text-sm text-destructive">{error}</p>}
      <div className="mt-3 flex gap-2">
        <button type="button" className={secondaryButton} disabled={props.busy} onClick={props.onCancel}>{t("Cancel")}</button>
        <button type="button" className={primaryButton} disabled={props.busy} onClick={() => void props.onDelete().catch((e) => setError(t(errorText(e))))}>
          {t("Delete")}
        </button>
      </div>
    </>
  );
}
