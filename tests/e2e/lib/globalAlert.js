// The editor's global alert in a Chromium page: waiting for it, reading it
// and pressing its button.

/** The open global alert's title and message (once one titled `title` is open, when given); its button closes it. */
export async function takeAlert(page, title) {
  await page.waitForFunction((t) => {
    const r = document.querySelector('tsln-global-ui')?.shadowRoot;
    return r?.getElementById('alertDialog')?.hasAttribute('open') && (!t || r.getElementById('alertTitle')?.textContent === t);
  }, title);
  const read = await page.evaluate(() => {
    const root = document.querySelector('tsln-global-ui').shadowRoot;
    return { title: root.getElementById('alertTitle')?.textContent ?? '', message: root.getElementById('alertMessage')?.textContent ?? '' };
  });
  await page.evaluate(() => document.querySelector('tsln-global-ui').shadowRoot.getElementById('alertConfirm').shadowRoot.querySelector('button').click());
  await page.waitForFunction(() => !document.querySelector('tsln-global-ui').shadowRoot.getElementById('alertDialog').hasAttribute('open'));
  return read;
}
