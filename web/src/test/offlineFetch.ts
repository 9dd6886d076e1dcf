// Every test that mounts the interface runs offline: its own requests (the content catalog,
// photos, Corvane) are answered 503, as on a machine without a network, unless the file stubs
// fetch with answers of its own (its beforeEach runs after this one). Files without a document
// (the "node" environment) keep the real fetch: some of them serve their own answers on loopback.
import { beforeEach, vi } from "vitest";

if (typeof document !== "undefined") {
  beforeEach(() => {
    vi.stubGlobal("fetch", async () => new Response(null, { status: 503 }));
  });
}
