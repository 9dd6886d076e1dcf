// A draggable, focusable separator that sets the width of the pane before it. Dragging repaints
// once per animation frame and commits on release (or when the pointer or the window is lost);
// the arrow keys step 10 px (40 px with Shift), Home and End go to the bounds and a double-click
// restores the default. In right-to-left pages the pane grows towards the left, so the drag and
// the arrow keys are mirrored.

import { useEffect, useRef, type KeyboardEvent, type PointerEvent } from "react";

export interface PaneSeparatorProps {
  label: string;
  value: number;
  min: number;
  max: number;
  defaultValue: number;
  /** The width to draw while dragging; null ends the preview. */
  onPreview: (value: number | null) => void;
  onCommit: (value: number) => void;
}

const clamp = (value: number, min: number, max: number) => Math.min(Math.max(value, min), max);
const isRtl = (element: Element) => getComputedStyle(element).direction === "rtl" || element.closest("[dir]")?.getAttribute("dir") === "rtl";

export function PaneSeparator(props: PaneSeparatorProps) {
  const latest = useRef(props);
  latest.current = props;
  const drag = useRef<{ startX: number; start: number; value: number; sign: number; frame: number } | null>(null);

  const finish = () => {
    const current = drag.current;
    if (!current) return;
    cancelAnimationFrame(current.frame);
    drag.current = null;
    latest.current.onPreview(null);
    latest.current.onCommit(current.value);
  };

  // Losing the window mid-drag ends the drag where it is.
  useEffect(() => {
    window.addEventListener("blur", finish);
    return () => {
      window.removeEventListener("blur", finish);
      const current = drag.current;
      if (current) cancelAnimationFrame(current.frame);
    };
  }, []);

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { startX: event.clientX, start: props.value, value: props.value, sign: isRtl(event.currentTarget) ? -1 : 1, frame: 0 };
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current) return;
    current.value = clamp(current.start + current.sign * (event.clientX - current.startX), props.min, props.max);
    cancelAnimationFrame(current.frame);
    current.frame = requestAnimationFrame(() => latest.current.onPreview(current.value));
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = event.shiftKey ? 40 : 10;
    const sign = isRtl(event.currentTarget) ? -1 : 1;
    const next =
      event.key === "ArrowRight" ? props.value + sign * step
      : event.key === "ArrowLeft" ? props.value - sign * step
      : event.key === "Home" ? props.min
      : event.key === "End" ? props.max
      : null;
    if (next === null) return;
    event.preventDefault();
    props.onCommit(clamp(next, props.min, props.max));
  };

  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label={props.label}
      aria-valuenow={Math.round(props.value)}
      aria-valuemin={props.min}
      aria-valuemax={props.max}
      tabIndex={0}
      className="relative w-px shrink-0 cursor-col-resize touch-none bg-border outline-none after:absolute after:inset-y-0 after:-left-1 after:-right-1 focus-visible:bg-primary hover:bg-primary/60"
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={finish}
      onLostPointerCapture={finish}
      onKeyDown={onKeyDown}
      onDoubleClick={() => props.onCommit(clamp(props.defaultValue, props.min, props.max))}
    />
  );
}
