// The UI library in the real window (WebKitGTK under Xvfb): the gallery, built
// as one classic script, runs in the start page beside the shell's own copy of
// the library. Swatches (oklch, color-mix, adopted sheets), icon colours,
// scroll bars, a breakpoint switch on resize and the disabled button.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as esbuild from 'esbuild';
import path from 'node:path';
import { openWindow, waitForProjectsPage, twoFrames, pressSettled } from './lib/webkit.js';
import { readUntil } from './lib/poll.js';
import { repoRoot } from './lib/fixtures.js';
import { viewYamlPlugin } from '../../scripts/esbuild-view-plugin.mjs';
import { registerGlobalUIWindowCases } from './ui-library/window.cases.js';
import { darkTokens, decodePng, pixelsIn, distance, iconFaults } from './lib/colour.js';

let win;

before(async () => {
  const built = await esbuild.build({
    entryPoints: [path.join(repoRoot, 'tests/e2e/fixtures/ui/gallery.js')],
    bundle: true, format: 'iife', target: 'es2022', write: false, logLevel: 'warning', plugins: [viewYamlPlugin()],
  });
  win = await openWindow();
  const d = win.driver;
  await waitForProjectsPage(d);
  await d.executeScript(built.outputFiles[0].text);
  await d.wait(async () => d.executeScript('return globalThis.__gallery?.ready === true'), 10000);
});
after(async () => win?.close());

const frames = () => twoFrames(win.driver);

test('the shell loaded the library: elements defined, 92 page icons, own chevronUp', async () => {
  const r = await win.driver.executeScript(`return {
    defined: ['tsln-view', 'tsln-grid', 'tsln-text', 'tsln-image', 'tsln-svg', 'tsln-button', 'tsln-tag'].every((t) => customElements.get(t)),
    icons: Object.keys(tslnIcons).length, chevronUp: Object.hasOwn(customElements.get('tsln-svg').icons, 'chevronUp'),
    sheets: document.getElementById('bp').shadowRoot.adoptedStyleSheets.length,
  }`);
  assert.deepEqual(r, { defined: true, icons: 92, chevronUp: true, sheets: 1 });
});

test('pixels: token swatches and color-mix near their sRGB values, icons in the colour of c', async () => {
  const d = win.driver;
  await d.executeScript('document.querySelector(\'[data-section="swatches"]\').scrollIntoView()');
  await frames();
  const rects = await d.executeScript(`return {
    dpr: devicePixelRatio,
    icons: [...document.querySelectorAll('[data-icon]')].map((el) => { const r = el.getBoundingClientRect(); return { name: el.dataset.icon, x: r.x, y: r.y, width: r.width, height: r.height }; }),
    swatches: [...document.querySelectorAll('[data-swatch]')].map((el) => { const r = el.getBoundingClientRect(); return { code: el.dataset.swatch, x: r.x + r.width / 2 - 2, y: r.y + r.height / 2 - 2, width: 4, height: 4 }; }),
  }`);
  assert.equal(rects.dpr, 1);
  const png = decodePng(Buffer.from(await d.takeScreenshot(), 'base64'));
  const tokens = darkTokens();
  for (const s of rects.swatches) {
    for (const p of pixelsIn(png, s)) assert.ok(distance(p, tokens[s.code]) <= 3, `${s.code}: rgb(${p}) against rgb(${tokens[s.code]})`);
  }
  const visible = rects.icons.filter((r) => r.y + r.height <= png.height);
  assert.ok(visible.length >= 40, `icons on screen: ${visible.length}`);
  assert.deepEqual(visible.flatMap((r) => iconFaults(r.name, pixelsIn(png, r), tokens.bg, tokens.de)), []);
});

test('a scrolling view draws 6px scroll bars', async () => {
  const r = await win.driver.executeScript(`const s = document.getElementById('scroll');
    return { bar: s.offsetWidth - s.clientWidth, scrolls: s.scrollHeight > s.clientHeight };`);
  assert.deepEqual(r, { bar: 6, scrolls: true });
});

test('a breakpoint switches when the window is resized', async (t) => {
  const d = win.driver;
  const width = () => d.executeScript("return [innerWidth, getComputedStyle(document.getElementById('bp')).width, getComputedStyle(document.getElementById('dir')).flexDirection]");
  const [w0, bp0, dir0] = await width();
  assert.ok(w0 > 768, `starts wide: ${w0}`);
  assert.deepEqual([bp0, dir0], ['100px', 'column']);
  const rect = await d.manage().window().getRect();
  t.after(() => d.manage().window().setRect(rect));
  await d.manage().window().setRect({ ...rect, width: 700 });
  await d.wait(async () => (await width())[0] <= 768, 5000);
  await frames();
  const [, bp1, dir1] = await width();
  assert.deepEqual([bp1, dir1], ['200px', 'row']);
  await d.manage().window().setRect(rect);
  await d.wait(async () => (await width())[0] > 768, 5000);
});

test('a disabled button lets no click through, a press on its label included', async () => {
  const d = win.driver;
  await d.executeScript("globalThis.__gallery.events.length = 0; document.getElementById('btn-disabled').scrollIntoView(); document.getElementById('btn').scrollIntoView({ block: 'nearest' });");
  await frames();
  const press = async (id) => {
    const r = await d.executeScript(`const r = document.getElementById('${id}').getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`);
    await d.actions({ async: true }).move({ x: r[0], y: r[1] }).press().release().perform();
  };
  await press('btn-disabled-label');
  await press('btn-disabled');
  await press('btn');
  const events = await d.executeScript('return globalThis.__gallery.events.map((e) => e.type + ":" + e.id)');
  assert.deepEqual(events, ['click:btn']);
});

const focusPath = () => win.driver.executeScript(`let el = document.activeElement; const path = [el.id || el.localName];
  while (el.shadowRoot && el.shadowRoot.activeElement) { el = el.shadowRoot.activeElement; path.push(el.id || el.localName); }
  return path.join('>');`);

test('a dialog opened from a focused button keeps Tab inside, stays open through Escape until the owner closes it, and gives focus back', async (t) => {
  const d = win.driver;
  // a modal left open would take every later press and key
  t.after(() => d.executeScript("globalThis.__gallery.owner.ignore = false; document.getElementById('dlg').removeAttribute('open');"));
  await d.executeScript(`globalThis.__gallery.owner.ignore = true; globalThis.__gallery.owner.closes = 0;
    const b = document.getElementById('dlg-opener'); b.scrollIntoView(); b.shadowRoot.querySelector('button').focus();`);
  assert.equal(await focusPath(), 'dlg-opener>button');
  await d.actions({ async: true }).sendKeys('\uE007').perform(); // Enter
  await d.wait(async () => d.executeScript("return document.getElementById('dlg').dialog.open"), 5000);
  assert.equal(await focusPath(), 'dlg-first>input');
  await d.actions({ async: true }).sendKeys('\uE004').perform(); // Tab
  assert.equal(await focusPath(), 'dlg-last>button');
  await d.actions({ async: true }).sendKeys('\uE004').perform();
  assert.equal(await focusPath(), 'dlg-first>input', 'Tab wraps inside the dialog');
  await d.actions({ async: true }).sendKeys('\uE00C').perform(); // Escape
  await d.actions({ async: true }).sendKeys('\uE00C').perform();
  await frames();
  assert.deepEqual(await d.executeScript("const g = document.getElementById('dlg'); return [globalThis.__gallery.owner.closes, g.hasAttribute('open'), g.dialog.open]"), [2, true, true]);
  await d.executeScript('globalThis.__gallery.owner.ignore = false;');
  await d.actions({ async: true }).sendKeys('\uE00C').perform();
  await frames();
  assert.deepEqual(await d.executeScript("const g = document.getElementById('dlg'); return [g.hasAttribute('open'), g.dialog.open]"), [false, false]);
  assert.equal(await focusPath(), 'dlg-opener>button');
});

test('numbers typed under min and max: more digits can still reach the range, others are clamped', async () => {
  const d = win.driver;
  const type = async (id, keys) => {
    await d.executeScript(`const el = document.getElementById('${id}'); el.scrollIntoView(); el.focus(); el.shadowRoot.querySelector('input').select(); globalThis.__gallery.events.length = 0;`);
    await d.actions({ async: true }).sendKeys(keys).perform();
    return d.executeScript(`return [document.getElementById('${id}').shadowRoot.querySelector('input').value,
      globalThis.__gallery.events.filter((e) => /value-input/.test(e.type)).map((e) => e.detail)]`);
  };
  assert.deepEqual(await type('in-num-min', '15'), ['15', [15]], 'min 10: "1" stays as typed and reports nothing');
  assert.deepEqual(await type('in-num', '25'), ['10', [2, 10]], 'max 10: 25 is clamped at once');
});

test('a popover near the right edge is kept inside the window', async (t) => {
  const d = win.driver;
  t.after(() => d.executeScript("const p = document.getElementById('pop'); p.removeAttribute('open'); p.setAttribute('x', '990');"));
  await d.executeScript("const p = document.getElementById('pop'); p.setAttribute('x', String(innerWidth - 5)); p.setAttribute('open', '');");
  await d.wait(async () => d.executeScript("return document.getElementById('pop').hasAttribute('positioned')"), 5000);
  const r = await d.executeScript("const r = document.getElementById('pop').popover.getBoundingClientRect(); return [r.left, r.top, r.width, innerWidth, getComputedStyle(document.getElementById('pop').popover).visibility];");
  assert.deepEqual(r, [r[3] - r[2] - 8, 108, r[2], r[3], 'visible']);
});

test('a tooltip and a no-overlay popover open while an input keeps the focus and the typing', async (t) => {
  const d = win.driver;
  t.after(() => d.executeScript("document.getElementById('tip-sm').removeAttribute('open'); document.getElementById('pop-free').removeAttribute('open');"));
  await d.executeScript(`const el = document.getElementById('pop-focus'); el.scrollIntoView(); el.shadowRoot.querySelector('input').focus();
    document.getElementById('tip-sm').setAttribute('open', ''); document.getElementById('pop-free').setAttribute('open', '');`);
  await d.wait(async () => d.executeScript(`return document.getElementById('tip-sm').shadowRoot.querySelector('tsln-popover').hasAttribute('positioned')
    && document.getElementById('pop-free').hasAttribute('positioned')`), 5000);
  assert.equal(await focusPath(), 'pop-focus>input');
  await d.actions({ async: true }).sendKeys('42').perform();
  const r = await d.executeScript(`const pop = document.getElementById('tip-sm').shadowRoot.querySelector('tsln-popover');
    return [document.getElementById('pop-focus').value, Math.round(pop.content.getBoundingClientRect().width), Math.min(320, innerWidth - 16)];`);
  assert.deepEqual(r, ['42', r[2], r[2]], 'typed into the input; the sm tooltip as wide as its maximum');
  await d.executeScript(`document.getElementById('tip-sm').removeAttribute('open'); document.getElementById('pop-free').removeAttribute('open');
    document.getElementById('pop-focus').value = '';`);
  assert.equal(await focusPath(), 'pop-focus>input');
});

test('a form in a dialog: typed into, refused with errors, fixed, a select chosen, a tag select saved, sent', async (t) => {
  const d = win.driver;
  t.after(() => d.executeScript(`for (const f of document.getElementById('dialog-form').shadowRoot.querySelectorAll('[data-field-name]')) {
      for (const p of f.shadowRoot?.querySelectorAll('tsln-popover[open]') ?? []) p.removeAttribute('open');
    }
    document.getElementById('form-dialog').removeAttribute('open');`));
  const keys = (k) => d.actions({ async: true }).sendKeys(k).perform();
  // Each press waits until its target is what is hit at its centre and has stopped moving
  // (the dialog's open animation and re-centring); a press into a field waits for its focus.
  const press = (find, o) => pressSettled(d, find, o);
  const inForm = (sel) => `() => document.getElementById('dialog-form').shadowRoot.querySelector('${sel}')`;
  const control = (name, sel) => `() => document.getElementById('dialog-form').shadowRoot.querySelector('[data-field-name="${name}"]').shadowRoot.querySelector('${sel}')`;
  const placed = (name) => d.wait(async () => d.executeScript(`return !!document.getElementById('dialog-form').shadowRoot.querySelector('[data-field-name="${name}"]').shadowRoot.querySelector('tsln-popover[positioned]')`), 5000);
  const closed = (name) => d.wait(async () => d.executeScript(`return ![...document.getElementById('dialog-form').shadowRoot.querySelector('[data-field-name="${name}"]').shadowRoot.querySelectorAll('tsln-popover')].some((p) => p.isOpen)`), 5000);
  const errors = () => d.executeScript("return [...document.getElementById('dialog-form').shadowRoot.querySelectorAll('.error')].map((e) => e.textContent)");
  await d.executeScript("globalThis.__gallery.events.length = 0; document.getElementById('form-dialog').setAttribute('open', '')");
  await d.wait(async () => d.executeScript("return document.getElementById('form-dialog').dialog.open"), 5000);
  await frames();
  assert.equal(await focusPath(), 'dialog-form>tsln-input>input', 'focus moves into the form\'s first control');
  await press(control('email', 'input'), { focus: true });
  await keys('ann@example');
  await press(inForm('tsln-button:last-of-type'));
  await frames();
  const same = (want) => (got) => JSON.stringify(got) === JSON.stringify(want);
  const slow = 10000; // a loaded two-core machine renders seconds behind the keys
  const refused = ['Not an e-mail address', 'This field is required'];
  assert.deepEqual(await readUntil(errors, same(refused), slow), refused, 'refused with the messages');
  assert.equal(await d.executeScript("return document.getElementById('form-dialog').hasAttribute('open')"), true);
  await press(control('email', 'input'), { focus: true });
  await keys('\uE010.org'); // End, then the rest
  const email = () => d.executeScript(`return (${control('email', 'input')})().value`);
  assert.equal(await readUntil(email, (v) => v === 'ann@example.org', slow), 'ann@example.org', 'the keys reach the field');
  assert.deepEqual(await readUntil(errors, same(['This field is required']), slow), ['This field is required'], 'the e-mail error goes while typing');
  await press(control('plan', '[data-testid="select-button"]'));
  await placed('plan');
  await press(`() => [...document.getElementById('dialog-form').shadowRoot.querySelector('[data-field-name="plan"]').shadowRoot.querySelectorAll('.option')].find((o) => o.textContent.trim() === 'Pro')`);
  await closed('plan');
  await frames();
  assert.deepEqual(await readUntil(errors, same([]), slow), []);
  assert.equal(await d.executeScript(`return (${control('plan', '#button .label')})().textContent`), 'Pro');
  await press(control('topics', '[data-testid="tag-select-trigger"]'));
  await placed('topics');
  await press(`() => [...document.getElementById('dialog-form').shadowRoot.querySelector('[data-field-name="topics"]').shadowRoot.querySelectorAll('.chip')].find((o) => o.textContent.trim() === 'Tips')`);
  await press(control('topics', '[data-testid="tag-select-submit"]'));
  await closed('topics');
  await frames();
  const tags = () => d.executeScript(`return [...(${control('topics', '#trigger')})().querySelectorAll('tsln-tag')].map((t) => t.textContent.trim())`);
  assert.deepEqual(await readUntil(tags, same(['Tips']), slow), ['Tips']);
  assert.equal(await d.executeScript("return document.getElementById('form-dialog').dialog.open"), true, 'the inner popovers leave the dialog open');
  await press(inForm('tsln-button:last-of-type'));
  await d.wait(async () => !(await d.executeScript("return document.getElementById('form-dialog').hasAttribute('open')")), 5000);
  const sent = await d.executeScript("return globalThis.__gallery.events.filter((e) => e.type === 'dialog:form-action').map((e) => e.detail)");
  assert.deepEqual(sent.map((e) => [e.actionId, e.valid]), [['send', false], ['send', true]]);
  assert.deepEqual(sent[1].values, { email: 'ann@example.org', plan: 'pro', topics: ['tips'] });
});
// The global UI, the sidebar tooltip and a carousel drag, in this same window.
registerGlobalUIWindowCases({ win: () => win });
