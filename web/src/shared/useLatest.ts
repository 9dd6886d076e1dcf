// A ref that always holds the newest value of a callback or prop, for effects that must call the
// current one without running again each time the parent passes a new function.

import { useLayoutEffect, useRef } from "react";

export function useLatest<T>(value: T): { readonly current: T } {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}
