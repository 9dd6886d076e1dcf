// The frame of the note editor. Docked it is a plain column; floating it is a box over the app
// with a title bar to move it by, "Dock editor" and a corner handle to resize it. The editor inside
// stays mounted when it starts or stops floating (only the frame's look changes), so no typing,
// selection or undo history is lost.

import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";
import { useTranslation } from "../preferences/i18n";
import { clampBox, initialBox, resizeBox, type FloatingBox } from "./floatingBox";

const viewport = () => ({ width: window.innerWidth, height: window.innerHeight });

export function FloatingFrame(props: { floating: boolean; title: string; onDock: () => void; children: ReactNode }) {
  const { t } = useTranslation();
  const [box, setBox] = useState<FloatingBox | null>(null);
  const drag = useRef<{ kind: "move" | "resize"; x: number; y: number; from: FloatingBox } | null>(null);

  // Every float starts from the initial box; a window resize keeps the box inside the window.
  useEffect(() => {
    if (!props.floating) return setBox(null);
    setBox(initialBox(viewport()));
    const onResize = () => setBox((current) => current && clampBox(current, viewport()));
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, [props.floating]);

  const start = (kind: "move" | "resize") => (event: PointerEvent<HTMLElement>) => {
    if (!box || event.button !== 0 || (kind === "move" && (event.target as HTMLElement).closest("button"))) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { kind, x: event.clientX, y: event.clientY, from: box };
  };
  const move = (event: PointerEvent<HTMLElement>) => {
    const current = drag.current;
    if (!current) return;
    const dx = event.clientX - current.x;
    const dy = event.clientY - current.y;
    setBox(
      current.kind === "move"
        ? clampBox({ ...current.from, left: current.from.left + dx, top: current.from.top + dy }, viewport())
        : resizeBox(current.from, current.from.width + dx, current.from.height + dy, viewport()),
    );
  };
  const end = () => {
    drag.current = null;
  };
  const resizeByKey = (event: KeyboardEvent<HTMLElement>) => {
    if (!box) return;
    const step = event.shiftKey ? 48 : 16;
    const change: Record<string, [number, number]> = { ArrowRight: [step, 0], ArrowLeft: [-step, 0], ArrowDown: [0, step], ArrowUp: [0, -step] };
    const by = change[event.key];
    if (!by) return;
    event.preventDefault();
    setBox(resizeBox(box, box.width + by[0], box.height + by[1], viewport()));
  };

  const floating = props.floating && box !== null;
  return (
    <div
      className={floating ? "pointer-events-auto fixed z-50 flex flex-col overflow-hidden rounded-xl border border-border bg-background shadow-2xl" : "flex h-full min-h-0 flex-1 flex-col"}
      style={floating ? { left: box.left, top: box.top, width: box.width, height: box.height } : undefined}
      data-floating-note={floating ? "" : undefined}
    >
      {floating && (
        <div className="flex cursor-move items-center gap-2 border-b border-border bg-muted px-3 py-1.5 text-sm select-none" onPointerDown={start("move")} onPointerMove={move} onPointerUp={end} onLostPointerCapture={end}>
          <span className="flex-1 truncate font-medium" data-testid="floating-note-title">{props.title}</span>
          <button type="button" className="h-7 rounded-md px-2 hover:bg-accent" onClick={props.onDock}>{t("Dock editor")}</button>
        </div>
      )}
      <div className="flex min-h-0 flex-1 flex-col">{props.children}</div>
      {floating && (
        <div
          role="button"
          tabIndex={0}
          aria-label={t("Resize floating note")}
          className="absolute right-0 bottom-0 h-4 w-4 cursor-se-resize bg-[linear-gradient(135deg,transparent_50%,var(--color-border)_50%)] outline-none focus-visible:ring-2 focus-visible:ring-primary"
          onPointerDown={start("resize")}
          onPointerMove={move}
          onPointerUp={end}
          onLostPointerCapture={end}
          onKeyDown={resizeByKey}
        />
      )}
    </div>
  );
}
