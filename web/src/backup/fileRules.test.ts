// @vitest-environment node
// The restore screen's side of the table of faulty study backups that the program's check
// before writing a backup reads too (tests/backup/file_rules_test.cpp): each case's data is
// refused here with the sentence the program must give, so a backup the program writes is
// never one this screen refuses.
import { describe, expect, it } from "vitest";
import table from "../../../tests/fixtures/backup/file_rules.json";
import { checkStudyBackupFile } from "./studyBackupFile";

type Path = Array<string | number>;
interface Edit {
  at: Path;
  set?: unknown;
  remove?: boolean;
}
interface Case {
  name: string;
  sentence: string;
  edits: Edit[];
  writtenAs?: Edit;
}

// "$repeat" a text `count` times; "$fill" a list with `count` copies, "#" in their texts the index.
function expand(value: unknown): unknown {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return value;
  const pattern = value as { $repeat?: string; $fill?: unknown; count?: number };
  if (pattern.$repeat !== undefined) return pattern.$repeat.repeat(pattern.count ?? 0);
  if (pattern.$fill !== undefined) {
    const item = JSON.stringify(pattern.$fill);
    return Array.from({ length: pattern.count ?? 0 }, (_, index) => JSON.parse(item.replaceAll("#", String(index))));
  }
  return value;
}

function edited(edits: Edit[]): string {
  const file = structuredClone(table.valid) as Record<string | number, unknown>;
  for (const edit of edits) {
    let parent = file;
    for (const step of edit.at.slice(0, -1)) parent = parent[step] as Record<string | number, unknown>;
    const last = edit.at[edit.at.length - 1];
    if (edit.remove) delete parent[last];
    else parent[last] = expand(edit.set);
  }
  return JSON.stringify(file);
}

const refusal = (text: string) => {
  try {
    checkStudyBackupFile(text);
    return "(accepted)";
  } catch (error) {
    return (error as Error).message;
  }
};

describe("the table of faulty study backups", () => {
  const cases = table.cases as Case[];

  it("starts from a backup the screen accepts", () => {
    expect(refusal(edited([]))).toBe("(accepted)");
    expect(cases.length).toBeGreaterThan(40);
  });

  it.each(cases.map((entry) => [entry.name, entry] as const))("refuses %s with its sentence", (_, entry) => {
    expect(refusal(edited(entry.edits))).toBe(entry.sentence);
  });

  it("accepts each fault the export cannot write in the form the export writes instead", () => {
    const unwritable = cases.filter((entry) => entry.writtenAs);
    expect(unwritable.map((entry) => entry.name)).toEqual(["a listening record without its file name"]);
    for (const entry of unwritable) expect(refusal(edited([...entry.edits, entry.writtenAs as Edit]))).toBe("(accepted)");
  });
});
