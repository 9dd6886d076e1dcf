// Finding, pressing and typing into elements of the main window through WebDriver itself, for the
// tests that press controls by their visible text or CSS selector.
import { windowGone } from "./harness.mjs";

export async function find(app, using, value) {
  await app.use("main");
  const found = await app.webdriver("POST", "/element", { using, value });
  return Object.values(found)[0];
}

/** Presses an element of the main window by the harness's hit-tested click. */
export const click = (app, using, value) => app.click("main", using === "xpath" ? { xpath: value } : value);

export const clickCss = (app, css) => click(app, "css selector", css);

export async function type(app, css, text) {
  await app.webdriver("POST", `/element/${await find(app, "css selector", css)}/value`, { text });
}

/** Clicks an element whose click closes the window it is in, through the hit-tested click. The
 * window may go before the driver has answered the press; the caller's wait for the window to
 * close shows whether the click worked. */
export async function clickClosingWindow(app, label, elementId) {
  try {
    await app.click(label, `#${elementId}`);
  } catch (error) {
    if (!windowGone(error)) throw error;
  }
}
