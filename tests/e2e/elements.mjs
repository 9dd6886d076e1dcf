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
