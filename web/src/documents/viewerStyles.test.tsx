import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, test } from "vitest";
import { usePdfViewerStyles } from "./viewerStyles";

function Viewer() {
  usePdfViewerStyles();
  return null;
}
const sheets = () => document.head.querySelectorAll("style[data-pdf-viewer-styles]").length;
function mount() {
  const root = createRoot(document.body.appendChild(document.createElement("div")));
  act(() => root.render(<Viewer />));
  return () => act(() => root.unmount());
}

describe("usePdfViewerStyles", () => {
  test("the viewer's styles are in the page once while any viewer is shown, and only then", () => {
    (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
    expect(sheets()).toBe(0);
    const first = mount();
    const second = mount();
    expect(sheets()).toBe(1);
    first();
    expect(sheets()).toBe(1);
    second();
    expect(sheets()).toBe(0);
    mount()();
    expect(sheets()).toBe(0);
  });
});
