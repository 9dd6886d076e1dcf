// One Tab stop for a chapter's verse numbers: the buttons are rendered out of the Tab order and
// one of them (the current verse's, else the first) is made the stop; arrow keys, Home and End
// move between them, and the one last focused stays the stop.

import { useCallback, useLayoutEffect, type KeyboardEvent, type RefObject } from "react";

const selector = "[data-verse-number-button]";

export function useRovingVerseNumbers(view: RefObject<HTMLElement | null>, shown: unknown, currentVerse: string | undefined) {
  const buttons = useCallback(() => [...(view.current?.querySelectorAll<HTMLButtonElement>(selector) ?? [])], [view]);
  const makeStop = useCallback(
    (stop: HTMLButtonElement | undefined) => {
      // Only the buttons whose stop changes are written: a new chapter has one stop to set.
      for (const button of buttons()) {
        const wanted = button === stop ? 0 : -1;
        if (button.tabIndex !== wanted) button.tabIndex = wanted;
      }
    },
    [buttons],
  );

  useLayoutEffect(() => {
    const all = buttons();
    makeStop(all.find((button) => button.dataset.verseNumberButton === currentVerse) ?? all[0]);
  }, [shown, currentVerse, buttons, makeStop]);

  const onFocus = (event: React.FocusEvent) => {
    const target = (event.target as Element).closest?.<HTMLButtonElement>(selector);
    if (target && target.tabIndex !== 0) makeStop(target);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const target = (event.target as Element).closest?.<HTMLButtonElement>(selector);
    if (!target) return;
    const all = buttons();
    const at = all.indexOf(target);
    const rtl = getComputedStyle(target).direction === "rtl";
    const forward = rtl ? "ArrowLeft" : "ArrowRight";
    const back = rtl ? "ArrowRight" : "ArrowLeft";
    let next = -1;
    if (event.key === forward || event.key === "ArrowDown") next = Math.min(all.length - 1, at + 1);
    else if (event.key === back || event.key === "ArrowUp") next = Math.max(0, at - 1);
    else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = all.length - 1;
    if (next < 0) return;
    event.preventDefault();
    makeStop(all[next]);
    all[next].focus();
    all[next].scrollIntoView({ block: "nearest" });
  };

  return { onFocus, onKeyDown };
}
