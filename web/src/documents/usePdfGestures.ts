// Zoom and page turning by gesture in the PDF viewer: Ctrl/Command with the wheel and a two-finger
// pinch zoom; a wheel turn or a press ends the pause in page reporting after a jump; in single-page
// mode a one-finger swipe turns the page.

import { useEffect, type Dispatch, type RefObject, type SetStateAction } from "react";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { pinchZoom, swipeStep, wheelZoom } from "./pdfGestures";

export interface PdfGestureTargets {
  scroller: RefObject<HTMLDivElement | null>;
  zoomRef: RefObject<number>;
  /** Page reporting waits until this time after a jump. */
  reportingFrom: RefObject<number>;
  setZoom: (zoom: number) => void;
  setPage: Dispatch<SetStateAction<number>>;
}

export function usePdfGestures(pdf: PDFDocumentProxy | null, single: boolean, { scroller, zoomRef, reportingFrom, setZoom, setPage }: PdfGestureTargets) {
  useEffect(() => {
    const root = scroller.current;
    if (!root) return;
    let pinch: { distance: number; zoom: number } | null = null;
    let swipe: { x: number; y: number } | null = null;
    const distance = (touches: TouchList) => Math.hypot(touches[0].clientX - touches[1].clientX, touches[0].clientY - touches[1].clientY);
    const onWheel = (event: WheelEvent) => {
      reportingFrom.current = 0;
      if (!event.ctrlKey && !event.metaKey) return;
      event.preventDefault();
      setZoom(wheelZoom(zoomRef.current, event.deltaY, event.deltaMode));
    };
    const onPointerDown = () => {
      reportingFrom.current = 0;
    };
    const onTouchStart = (event: TouchEvent) => {
      if (event.touches.length === 2) {
        pinch = { distance: distance(event.touches), zoom: zoomRef.current };
        swipe = null;
      } else if (event.touches.length === 1) {
        swipe = { x: event.touches[0].clientX, y: event.touches[0].clientY };
      }
    };
    const onTouchMove = (event: TouchEvent) => {
      if (!pinch || event.touches.length !== 2) return;
      event.preventDefault();
      setZoom(pinchZoom(pinch.zoom, pinch.distance, distance(event.touches)));
    };
    const onTouchEnd = (event: TouchEvent) => {
      if (event.touches.length < 2) pinch = null;
      if (!swipe || event.touches.length > 0 || !single) return;
      const touch = event.changedTouches[0];
      const step = touch ? swipeStep(touch.clientX - swipe.x, touch.clientY - swipe.y) : 0;
      swipe = null;
      if (step) setPage((current) => Math.min(Math.max(1, current + step), pdf?.numPages ?? 1));
    };
    root.addEventListener("wheel", onWheel, { passive: false });
    root.addEventListener("pointerdown", onPointerDown);
    root.addEventListener("touchstart", onTouchStart, { passive: true });
    root.addEventListener("touchmove", onTouchMove, { passive: false });
    root.addEventListener("touchend", onTouchEnd);
    return () => {
      root.removeEventListener("wheel", onWheel);
      root.removeEventListener("pointerdown", onPointerDown);
      root.removeEventListener("touchstart", onTouchStart);
      root.removeEventListener("touchmove", onTouchMove);
      root.removeEventListener("touchend", onTouchEnd);
    };
    // The refs and setters stay the same for the viewer's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pdf, single]);
}
