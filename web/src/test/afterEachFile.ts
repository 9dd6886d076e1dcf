// Runs after every test file, before its document goes away. A dismissed notification is taken
// out of the notification area 200 ms later by a timer of its own; a file that ends within that
// time would have the timer fire into a torn-down document, so a file that dismissed one waits
// for the rest of that time here. The dismissal is seen as the notification's `data-removed`
// turning true; a file that dismissed nothing lately ends at once.
import { afterAll } from "vitest";

const NOTIFICATION_REMOVAL_MS = 200;

let lastDismissal = Number.NEGATIVE_INFINITY;
const noteDismissals = (records: MutationRecord[]) => {
  for (const record of records) {
    if ((record.target as Element).getAttribute?.("data-removed") === "true") lastDismissal = performance.now();
  }
};
// Files that run without a document have no notification area.
const observer = typeof MutationObserver === "undefined" ? null : new MutationObserver(noteDismissals);
observer?.observe(document, { subtree: true, attributes: true, attributeFilter: ["data-removed"] });

afterAll(async () => {
  if (!observer) return;
  noteDismissals(observer.takeRecords());
  observer.disconnect();
  const left = lastDismissal + NOTIFICATION_REMOVAL_MS + 50 - performance.now();
  if (left > 0) await new Promise((resolve) => setTimeout(resolve, left));
});
