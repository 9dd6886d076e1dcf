// Finding, pressing and typing into elements of the main window through WebDriver itself, for the
// tests that press controls by their visible text or CSS selector.

export async function find(app, using, value) {
  await app.use("main");
  const found = await app.webdriver("POST", "/element", { using, value });
  return Object.values(found)[0];
}

export async function click(app, using, value) {
  const id = await find(app, using, value);
  await app.run("main", "arguments[0].scrollIntoView({ block: 'center' })", { "element-6066-11e4-a52e-4f735466cecf": id });
  // Let the page settle (paragraphs out of view get their real height once shown).
  await app.runAsync("main", "const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(null)))");
  await app.webdriver("POST", `/element/${id}/click`, {});
}

export const clickCss = (app, css) => click(app, "css selector", css);

export async function type(app, css, text) {
  await app.webdriver("POST", `/element/${await find(app, "css selector", css)}/value`, { text });
}

/** Clicks an element whose click closes the window it is in. The click waits until the script
 * has answered; if the window still goes first, the driver cannot read the answer, and the
 * caller's wait for the window to close shows whether the click worked. */
export async function clickClosingWindow(app, label, elementId) {
  try {
    await app.run(label, `setTimeout(() => document.getElementById(${JSON.stringify(elementId)}).click(), 300)`);
  } catch (error) {
    if (!/Could not parse script result|no such window/.test(error.message)) throw error;
  }
}
