// The resource revision signal: raised after study resources are imported, deleted or restored,
// so that screens showing resources read them again.

type Listener = (revision: number) => void;

let revision = 0;
const listeners = new Set<Listener>();

export function resourceRevision(): number {
  return revision;
}

export function subscribeResourceRevision(listener: Listener): () => void {
  // A set keeps subscription order; wrapping lets one callback subscribe twice.
  const entry: Listener = (value) => listener(value);
  listeners.add(entry);
  return () => listeners.delete(entry);
}

export function bumpResourceRevision(): void {
  revision += 1;
  for (const listener of [...listeners]) listener(revision);
}
