// Runs after every test file, before its document goes away. A dismissed notification is taken
// out of the notification area 200 ms later by a timer of its own; a file that ends within that
// time would have the timer fire into a torn-down document, so the file waits for it here.
import { afterAll } from "vitest";

const NOTIFICATION_REMOVAL_MS = 200;

afterAll(async () => {
  await new Promise((resolve) => setTimeout(resolve, NOTIFICATION_REMOVAL_MS + 50));
});
