// @vitest-environment node
import { describe, expect, it } from "vitest";
import { windowRole } from "./windowRole";

describe("windowRole", () => {
  it.each([
    [true, "note-editor-12", { kind: "note", noteId: 12 }],
    [true, "note-editor-0", { kind: "main" }],
    [true, "note-editor-012", { kind: "main" }],
    [true, "note-editor-abc", { kind: "main" }],
    [true, "main", { kind: "main" }],
    [false, "note-editor-12", { kind: "main" }],
  ])("inside the host %s, %s is %o", (native, label, role) => {
    expect(windowRole(native, label)).toEqual(role);
  });
});
