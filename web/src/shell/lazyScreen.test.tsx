// A screen or dialog whose code comes later: shown before its code is in, it waits and then keeps
// its state; once preloaded, it is there in the first commit.
import { act, useState } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { deferred, tick } from "../test/fakeHost";
import { lazyDialog, lazyScreen } from "./lazyScreen";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Counter({ active }: { active: boolean }) {
  const [count, setCount] = useState(0);
  return <button type="button" data-active={String(active)} onClick={() => setCount(count + 1)}>{`pressed ${count}`}</button>;
}

let root: Root | null = null;
let container: HTMLElement;
function mount() {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
}
afterEach(async () => {
  await act(async () => root?.unmount());
  container.remove();
  root = null;
});
const settle = async () => {
  for (let round = 0; round < 5; round += 1) await act(async () => await tick());
};

describe("a screen loaded when first shown", () => {
  it("waits for its code, then keeps its state while the page renders again", async () => {
    const code = deferred<typeof Counter>();
    let loads = 0;
    const { Screen } = lazyScreen(() => {
      loads += 1;
      return code.promise;
    });
    mount();
    const page = (active: boolean) => (
      <AppPreferencesProvider>
        <Screen active={active} />
      </AppPreferencesProvider>
    );
    await act(async () => root!.render(page(true)));
    expect(container.querySelector("[role=status]")?.textContent).toBe("Loading…");
    code.resolve(Counter);
    await settle();
    await act(async () => container.querySelector("button")!.click());
    await act(async () => root!.render(page(false)));
    await settle();
    expect(container.querySelector("button")?.textContent).toBe("pressed 1");
    expect(container.querySelector("button")?.dataset.active).toBe("false");
    expect(loads).toBe(1);
  });

  it("is there in the first commit once preloaded, and a failed load is tried again", async () => {
    let fail = true;
    const { Screen, preload } = lazyScreen(async () => {
      if (fail) throw new Error("no chunk");
      return Counter;
    });
    await expect(preload()).rejects.toThrow("no chunk");
    fail = false;
    await preload();
    mount();
    flushSync(() => root!.render(<Screen active />));
    expect(container.querySelector("button")?.textContent).toBe("pressed 0");
  });
});

describe("a dialog loaded when first opened", () => {
  function Panel({ open }: { open: boolean }) {
    return open ? <p>the panel</p> : <p>closed</p>;
  }

  it("loads nothing while closed, opens once its code is in, and stays mounted when closed again", async () => {
    let loads = 0;
    const { Dialog } = lazyDialog<{ open: boolean }>(async () => {
      loads += 1;
      return Panel;
    }, (props) => props.open);
    mount();
    await act(async () => root!.render(<Dialog open={false} />));
    await settle();
    expect(loads).toBe(0);
    expect(container.textContent).toBe("");
    await act(async () => root!.render(<Dialog open />));
    await settle();
    expect(container.textContent).toBe("the panel");
    await act(async () => root!.render(<Dialog open={false} />));
    await settle();
    expect(container.textContent).toBe("closed");
    expect(loads).toBe(1);
  });
});
