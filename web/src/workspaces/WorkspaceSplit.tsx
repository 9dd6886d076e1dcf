// The splits between the workspace's panes and the separators that resize them.

import { useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { useTranslation } from "../preferences/i18n";
import type { SplitNode } from "./model";
import { SIDE_BY_SIDE_WIDTH } from "./layout";

/** The least height a pane stacked above or below another keeps: its tab strip, the reader's
 * toolbar and the reader's floating controls below it. Shorter, the floating controls would sit
 * over the toolbar. */
export const MIN_STACKED_PANE_HEIGHT = 200;

/** The separator's range, in percent of the split, for a split of `height` px stacked in rows:
 * 20–80 where both panes keep their least height there, narrower where they would not, and even
 * halves where the split is too short for two such panes. */
export function stackedRange(height: number): { min: number; max: number } {
  const least = height > 0 ? Math.ceil((MIN_STACKED_PANE_HEIGHT / height) * 100) : 50;
  const min = Math.min(50, Math.max(20, least));
  return { min, max: 100 - min };
}

/** A split of two nodes with its separator. A horizontal split goes side by side only while it is
 * at least 720 px wide, so that each pane keeps a readable column (as the two-pane split does). */
export function Split({ node, first, second, onRatio }: { node: SplitNode; first: ReactNode; second: ReactNode; onRatio: (ratio: number) => void }) {
  const box = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState({ width: Infinity, height: 0 });
  const [dragging, setDragging] = useState<number | null>(null);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => {
      const { width, height } = element.getBoundingClientRect();
      setSize((old) => (old.width === width && old.height === height ? old : { width, height }));
    };
    measure();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : null;
    observer?.observe(element);
    return () => observer?.disconnect();
  }, []);
  const sideBySide = node.axis === "horizontal" && size.width >= SIDE_BY_SIDE_WIDTH;
  // Stacked panes keep their least height, whatever ratio was stored when the split was taller.
  const range = sideBySide || size.height === 0 ? { min: 20, max: 80 } : stackedRange(size.height);
  const ratio = Math.min(range.max, Math.max(range.min, dragging ?? node.ratio));
  return (
    <div ref={box} className={`flex min-h-0 min-w-0 flex-1 ${sideBySide ? "flex-row" : "flex-col"}`} data-split={node.id}>
      <div className="flex min-h-0 min-w-0" style={{ flex: `${ratio} 1 0` }}>
        {first}
      </div>
      <Separator
        vertical={sideBySide}
        value={Math.round(ratio)}
        label="Resize study panes"
        min={range.min}
        max={range.max}
        box={box}
        onPaint={setDragging}
        onCommit={(value) => {
          setDragging(null);
          onRatio(value);
        }}
      />
      <div className="flex min-h-0 min-w-0" style={{ flex: `${100 - ratio} 1 0` }}>
        {second}
      </div>
    </div>
  );
}

/** A drag-resize separator: a slider with aria values, arrow keys by 2, Home and End, a double
 * click back to the middle; dragging paints the ratio and commits it on release. Right-to-left
 * pages mirror the horizontal keys and pointer. */
export function Separator({
  vertical,
  value,
  label,
  min,
  max,
  box,
  onPaint,
  onCommit,
  valueText,
  resetTo = 50,
}: {
  vertical: boolean;
  value: number;
  label: string;
  min: number;
  max: number;
  box: { current: HTMLElement | null };
  onPaint: (value: number) => void;
  onCommit: (value: number) => void;
  valueText?: string;
  resetTo?: number;
}) {
  const { t } = useTranslation();
  const clampValue = (next: number) => Math.min(max, Math.max(min, next));
  const rtl = () => !!box.current && getComputedStyle(box.current).direction === "rtl";
  const fromPointer = (event: ReactPointerEvent) => {
    const rect = box.current!.getBoundingClientRect();
    const share = vertical ? (event.clientX - rect.left) / rect.width : (event.clientY - rect.top) / rect.height;
    return clampValue(Math.round((vertical && rtl() ? 1 - share : share) * 100));
  };
  const dragged = useRef<number | null>(null);
  return (
    <div
      role="separator"
      tabIndex={0}
      aria-label={t(label)}
      aria-orientation={vertical ? "vertical" : "horizontal"}
      aria-valuemin={min}
      aria-valuemax={max}
      aria-valuenow={value}
      aria-valuetext={valueText}
      className={`shrink-0 touch-none rounded-full outline-none hover:bg-primary/30 focus-visible:bg-primary/50 ${vertical ? "mx-0.5 w-1.5 cursor-col-resize" : "my-0.5 h-1.5 cursor-row-resize"}`}
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.currentTarget.setPointerCapture?.(event.pointerId);
        dragged.current = value;
      }}
      onPointerMove={(event) => {
        if (dragged.current === null) return;
        dragged.current = fromPointer(event);
        onPaint(dragged.current);
      }}
      onPointerUp={(event) => {
        if (dragged.current === null) return;
        event.currentTarget.releasePointerCapture?.(event.pointerId);
        const final = dragged.current;
        dragged.current = null;
        onCommit(final);
      }}
      onDoubleClick={() => onCommit(resetTo)}
      onKeyDown={(event) => {
        const mirrored = vertical && rtl();
        let next: number | null = null;
        if (event.key === "ArrowLeft" || event.key === "ArrowUp") next = value + (mirrored && event.key === "ArrowLeft" ? 2 : -2);
        else if (event.key === "ArrowRight" || event.key === "ArrowDown") next = value + (mirrored && event.key === "ArrowRight" ? -2 : 2);
        else if (event.key === "Home") next = min;
        else if (event.key === "End") next = max;
        if (next === null) return;
        event.preventDefault();
        onCommit(clampValue(next));
      }}
    />
  );
}
