// The program's side of "Back up study" for tests with a stubbed bridge: get_study_backup with
// {outline: true} answers the outline of `data`, and save_export with a study backup checks the
// outline it was written against and writes the file as the program does, the data's JSON text
// placed after the envelope's "backupId". The files written are kept in `files`, by name.
import { dataVersion } from "../backup/studyBackupFile";
import type { Handlers } from "./fakeHost";

type Json = Record<string, unknown>;

const keys = (records: unknown) => (Array.isArray(records) ? records.map((record: Json) => record.key as string) : []);

export function studyBackupHost(data: Json): { handlers: Handlers; files: Map<string, string> } {
  const files = new Map<string, string>();
  const outline = () =>
    JSON.stringify({ version: dataVersion(data), translations: keys(data.translations), resources: keys(data.resources), notes: keys(data.notes), drafts: keys(data.drafts) });
  return {
    files,
    handlers: {
      get_study_backup: async (args) => (args.outline ? JSON.parse(outline()) : data),
      save_export: async (args) => {
        if (typeof args.studyBackup !== "string") throw new Error("This test host writes study backups only.");
        if (args.outline !== outline()) throw new Error("Your study changed while the backup was being made. Back up again.");
        const envelope = args.studyBackup;
        const head = /^\{"format":"eluvora-study","version":\d+,"backupId":"[0-9a-fA-F-]{36}"/.exec(envelope);
        if (!head) throw new Error("This export filename or size is invalid.");
        files.set(args.name as string, `${head[0]},"data":${JSON.stringify(data)}${envelope.slice(head[0].length)}`);
        return `/home/u/Downloads/${args.name as string}`;
      },
    },
  };
}
