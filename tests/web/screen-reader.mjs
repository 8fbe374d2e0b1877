// The page as the phone's screen reader finds it: Chromium's accessibility tree (through puppeteer),
// the buttons it offers, the thread it reads out, and a button pressed the way a screen reader
// presses one (its default action, a click on the element, never a touch on the screen).
export function flatten(node, out = []) {
  if (!node) return out;
  out.push(node);
  for (const child of node.children || []) flatten(child, out);
  return out;
}

export async function tree(page) {
  return flatten(await page.accessibility.snapshot({ interestingOnly: false }));
}

// The names of the buttons in the tree.
export async function buttons(page) {
  return (await tree(page)).filter((n) => n.role === 'button').map((n) => n.name);
}

// The lines of the live region the screen reader reads out (its texts in the tree, in order).
export async function threadLines(page) {
  const log = (await tree(page)).find((n) => n.role === 'log');
  if (!log) throw new Error('the page has no live region for the thread');
  return flatten(log).filter((n) => n.role === 'StaticText' && n.name).map((n) => n.name);
}

// Presses the button of the tree named `name` (found through the tree, not the page's markup).
export async function press(page, name) {
  const button = await page.$(`::-p-aria([name=${JSON.stringify(name)}][role="button"])`);
  if (!button) throw new Error(`no button "${name}" in the accessibility tree`);
  await button.evaluate((b) => b.click());
}
