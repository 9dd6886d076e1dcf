// Which Ctrl+F a viewer's find answers: only the one pressed with the focus in its area or on the
// dialog around it, never on the page body, in another pane or in another dialog.
import { describe, expect, it } from "vitest";
import { findAreaOf, isFindKey, keyInFindArea } from "./findScope";

document.body.innerHTML = `
  <div role="dialog" id="around">
    <section data-find-area id="panel"><select id="chooser"></select><div id="viewer"><input id="inside"></div></section>
  </div>
  <section id="pane"><input id="other-pane"></section>
  <div role="dialog" id="settings"><input id="other-dialog"></div>
  <div id="bare-viewer"><button id="bare-inside"></button></div>`;
const byId = (id: string) => document.getElementById(id)!;

describe("the find key's scope", () => {
  it.each([
    ["a field of the viewer", "viewer", "inside", true],
    ["the panel around the viewer", "viewer", "chooser", true],
    ["the dialog holding the panel", "viewer", "around", true],
    ["the page body", "viewer", "body", false],
    ["another pane", "viewer", "other-pane", false],
    ["another dialog", "viewer", "other-dialog", false],
    ["a viewer without a marked area, inside it", "bare-viewer", "bare-inside", true],
    ["a viewer without a marked area, in a pane beside it", "bare-viewer", "other-pane", false],
  ])("with the focus on %s", (_name, viewer, focus, answers) => {
    const target = focus === "body" ? document.body : byId(focus);
    expect(keyInFindArea(findAreaOf(byId(viewer)), target)).toBe(answers);
  });

  it.each([
    [{ key: "f", ctrlKey: true }, true],
    [{ key: "F", metaKey: true, shiftKey: true }, true],
    [{ key: "f", ctrlKey: true, altKey: true }, false],
    [{ key: "f" }, false],
    [{ key: "g", ctrlKey: true }, false],
  ])("%j is the find key: %s", (init, expected) => {
    expect(isFindKey(new KeyboardEvent("keydown", init))).toBe(expected);
  });
});
