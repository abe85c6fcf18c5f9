// The UI library in headless Chromium, on the gallery page loaded as the
// editor's shell loads the library: breakpoints, hover, the rule families,
// buttons, links, tag events, the icon registries and the pixels of icons
// and token swatches.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './lib/browser.js';
import { buildFixturePages } from './lib/fixtures.js';
import { darkTokens, decodePng, pixelsIn, distance, iconFaults } from './lib/colour.js';
import { registerGlobalUICases } from './ui-library/globalUI.cases.js';
import { registerNavigationCases } from './ui-library/navigation.cases.js';
import { registerCarouselCases } from './ui-library/carousel.cases.js';

let browser;
let pages;
let page;
const errors = [];

before(async () => {
  pages = await buildFixturePages({ gallery: 'tests/e2e/fixtures/ui/gallery.js' }, { ui: true });
  browser = await launchBrowser();
  page = await browser.newPage();
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(pages.url('gallery'));
  await page.waitForFunction(() => globalThis.__gallery?.ready === true);
});

after(async () => {
  await browser?.close();
  await pages?.close();
});

/** Computed style properties of gallery elements: { id: [prop, ...] }. */
const styles = (query) => page.evaluate((q) => Object.fromEntries(Object.entries(q).map(([id, props]) => {
  const cs = getComputedStyle(document.getElementById(id));
  return [id, Object.fromEntries(props.map((p) => [p, cs.getPropertyValue(p)]))];
})), query);

/** A token's resolved colour, through a probe element. */
const token = (name) => page.evaluate((n) => {
  const probe = document.createElement('div');
  probe.style.color = `var(${n})`;
  document.body.append(probe);
  const c = getComputedStyle(probe).color;
  probe.remove();
  return c;
}, name);

const frame = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

test('the library loads as the shell loads it: global, theme, icons, one global UI element', async () => {
  const r = await page.evaluate(() => ({
    global: 'tesselune' in globalThis,
    dark: document.body.classList.contains('dark'),
    globalUI: document.querySelectorAll('tsln-global-ui').length,
    icons: Object.keys(globalThis.tslnIcons).length,
    chevronUp: ['chevronUp' in globalThis.tslnIcons, Object.hasOwn(customElements.get('tsln-svg').icons, 'chevronUp')],
    defined: ['tsln-view', 'tsln-grid', 'tsln-text', 'tsln-image', 'tsln-svg', 'tsln-button', 'tsln-tag'].every((t) => customElements.get(t)),
    iconElement: customElements.get('tsln-icon'),
  }));
  assert.deepEqual(r, { global: true, dark: true, globalUI: 1, icons: 92, chevronUp: [false, true], defined: true, iconElement: undefined });
  assert.deepEqual(errors, []);
});

test('breakpoints: the narrowest applying width wins, direction and visibility switch', async () => {
  const at = async (width) => {
    await page.setViewportSize({ width, height: 800 });
    await frame();
    return page.evaluate(() => {
      const cs = (id) => getComputedStyle(document.getElementById(id));
      const img = document.getElementById('img-w').shadowRoot.querySelector('img').getBoundingClientRect();
      const hidden = document.getElementById('img-hide').shadowRoot.querySelector('img');
      return {
        w: cs('bp').width, dir: cs('dir').flexDirection, hiddenSm: cs('hidden-sm').display,
        img: [img.width, img.height], imgHide: getComputedStyle(hidden).display,
      };
    });
  };
  assert.deepEqual(await at(1280), { w: '100px', dir: 'column', hiddenSm: 'flex', img: [80, 40], imgHide: 'none' });
  assert.deepEqual(await at(900), { w: '100px', dir: 'column', hiddenSm: 'flex', img: [80, 40], imgHide: 'none' });
  assert.deepEqual(await at(700), { w: '200px', dir: 'row', hiddenSm: 'flex', img: [80, 40], imgHide: 'none' });
  assert.deepEqual(await at(600), { w: '300px', dir: 'row', hiddenSm: 'none', img: [120, 60], imgHide: 'block' });
  await page.setViewportSize({ width: 1280, height: 800 });
  await frame();
});

test('rule families: codes, refused codes, dimensions, alignment, edges, free values, grids', async () => {
  const r = await styles({
    codes: ['padding', 'margin', 'border-top-width', 'border-top-style', 'border-top-color', 'border-radius', 'background-color', 'box-shadow', 'cursor', 'opacity', 'z-index'],
    'text-mufg': ['color', 'font-size', 'font-weight'],
    'text-er': ['color'],
    wh: ['width', 'height'],
    zero: ['width', 'min-width', 'max-width'],
    'bad-dims': ['flex-grow', 'flex-basis', 'width'],
    third: ['flex-basis', 'flex-shrink'],
    whole: ['flex-basis'],
    align: ['justify-content', 'align-items', 'align-content'],
    edge: ['top', 'left', 'right', 'bottom', 'height', 'position'],
    free: ['background-image', 'background-size', 'aspect-ratio'],
    'free-bad': ['background-image', 'aspect-ratio', 'color'],
    grid3: ['grid-template-columns'],
    gridt: ['grid-template-columns'],
    'btn-variant': ['display'],
  });
  assert.deepEqual(r.codes, {
    padding: '8px 16px', margin: '4px', 'border-top-width': '1px', 'border-top-style': 'solid', 'border-top-color': await token('--destructive'),
    'border-radius': '50%', 'background-color': 'rgba(0, 0, 0, 0)', 'box-shadow': r.codes['box-shadow'], cursor: 'pointer', opacity: '0.6', 'z-index': '3',
  });
  assert.match(r.codes['box-shadow'], /0px 5px 12px/);
  assert.deepEqual(r['text-mufg'], { color: await token('--muted-foreground'), 'font-size': '24px', 'font-weight': '600' });
  assert.equal(r['text-er'].color, await token('--foreground'), 'an unknown colour code keeps the inherited colour');
  assert.deepEqual(r.wh, { width: '40px', height: '40px' });
  assert.deepEqual(r.zero, { width: '0px', 'min-width': '0px', 'max-width': '0px' });
  assert.deepEqual(r['bad-dims'], { 'flex-grow': '0', 'flex-basis': 'auto', width: r['bad-dims'].width });
  assert.match(r.third['flex-basis'], /^calc\(/);
  assert.equal(r.third['flex-shrink'], '0');
  assert.equal(r.whole['flex-basis'], '100%');
  const thirdWidth = await page.evaluate(() => document.getElementById('third').getBoundingClientRect().width);
  assert.ok(Math.abs(thirdWidth - (310 - 2 * 8) / 3) < 0.05, `1/3fb in a row with gap md: ${thirdWidth}`);
  assert.deepEqual(r.align, { 'justify-content': 'center', 'align-items': 'flex-end', 'align-content': 'flex-end' });
  assert.deepEqual(r.edge, { top: '0px', left: '0px', right: '0px', bottom: '0px', height: '50px', position: 'absolute' });
  assert.deepEqual(r.free, { 'background-image': 'url("data:image/png;base64,AA}AA")', 'background-size': 'cover', 'aspect-ratio': '16 / 9' });
  assert.deepEqual(r['free-bad'], { 'background-image': 'none', 'aspect-ratio': 'auto', color: await token('--foreground') });
  assert.equal(r.grid3['grid-template-columns'], '30px 30px 30px', 'equal columns that shrink below their content');
  assert.equal(r.gridt['grid-template-columns'], '100px 200px');
  const style = await page.evaluate(() => document.getElementById('free-bad').shadowRoot.querySelector('style').textContent);
  assert.ok(!style.includes('background-image') && !style.includes('color'), style);
});

test('hover forms apply only while the pointer is over the element', async () => {
  const read = () => styles({ hover: ['background-color'], 'text-hover': ['color'] });
  await page.mouse.move(1, 1);
  const before = await read();
  assert.equal(before.hover['background-color'], await token('--background'));
  assert.equal(before['text-hover'].color, await token('--foreground'));
  await page.hover('#hover');
  assert.equal((await read()).hover['background-color'], await token('--accent'));
  await page.hover('#text-hover');
  const on = await read();
  assert.equal(on['text-hover'].color, await token('--destructive'));
  assert.equal(on.hover['background-color'], await token('--background'));
  await page.mouse.move(1, 1);
});

test('buttons: sizes, square size, size forms after a resize, the old attribute names do nothing', async () => {
  const measure = () => page.evaluate(() => Object.fromEntries(['btn', 'btn-sq-sm', 'btn-mds', 'btn-variant'].map((id) => {
    const el = document.getElementById(id);
    const r = el.getBoundingClientRect();
    const icons = [...el.shadowRoot.querySelectorAll('tsln-svg')].map((i) => [i.getAttribute('wh'), i.getBoundingClientRect().width]);
    return [id, { w: r.width, h: r.height, icons, bg: getComputedStyle(el.shadowRoot.querySelector('.surface')).backgroundColor }];
  })));
  await page.setViewportSize({ width: 700, height: 800 });
  await frame();
  let m = await measure();
  assert.equal(m.btn.h, 32);
  assert.deepEqual(m.btn.icons, [['18', 18]]);
  assert.deepEqual([m['btn-sq-sm'].w, m['btn-sq-sm'].h, m['btn-sq-sm'].icons], [24, 24, [['14', 14]]]);
  assert.equal(m['btn-mds'].h, 40);
  assert.deepEqual(m['btn-mds'].icons, [['22', 22], ['22', 22]]);
  assert.equal(m['btn-variant'].h, 32);
  assert.equal(m['btn-variant'].bg, await token('--primary'));
  await page.setViewportSize({ width: 900, height: 800 });
  await frame();
  m = await measure();
  assert.equal(m['btn-mds'].h, 32);
  assert.deepEqual(m['btn-mds'].icons, [['18', 18], ['18', 18]]);
  await page.setViewportSize({ width: 1280, height: 800 });
  await frame();
});

test('links: covering anchors, target and rel, refused addresses, the asset scheme', async () => {
  const r = await page.evaluate(() => {
    const anchor = (id) => {
      const a = document.getElementById(id).shadowRoot.querySelector('a');
      return a && { href: a.getAttribute('href'), target: a.getAttribute('target'), rel: a.getAttribute('rel'), pos: getComputedStyle(a).position, z: getComputedStyle(a).zIndex };
    };
    const surface = (id) => {
      const s = document.getElementById(id).shadowRoot.querySelector('.surface');
      return { tag: s.localName, href: s.getAttribute('href'), target: s.getAttribute('target'), rel: s.getAttribute('rel'), disabled: !!s.disabled, height: s.getBoundingClientRect().height };
    };
    const view = document.getElementById('view-link');
    const before = !!view.shadowRoot.querySelector('a');
    view.removeAttribute('href');
    const afterRemove = view.shadowRoot.querySelector('a');
    view.setAttribute('href', 'https://example.org/');
    return {
      view: anchor('view-link'), text: anchor('text-link'), bad: anchor('view-bad-link'), asset: anchor('view-asset'),
      removed: [before, afterRemove], viewCursor: getComputedStyle(view).cursor,
      btnLink: surface('btn-link'), btnBad: surface('btn-bad-link'), btnOff: surface('btn-href-disabled'),
      img: document.getElementById('img-bad').shadowRoot.querySelector('img').hasAttribute('src'),
    };
  });
  assert.deepEqual(r.view, { href: 'https://example.org/', target: '_blank', rel: 'noopener noreferrer', pos: 'absolute', z: '1' });
  assert.deepEqual(r.text, { href: '/help', target: null, rel: 'help', pos: 'absolute', z: '1' });
  assert.equal(r.bad, null);
  assert.equal(r.asset.href, 'asset://localhost/a.png');
  assert.deepEqual(r.removed, [true, null]);
  assert.equal(r.viewCursor, 'pointer');
  assert.deepEqual(r.btnLink, { tag: 'a', href: 'https://example.org/', target: '_blank', rel: 'noopener noreferrer', disabled: false, height: 32 });
  assert.deepEqual(r.btnBad, { tag: 'button', href: null, target: null, rel: null, disabled: false, height: 32 });
  assert.deepEqual(r.btnOff, { tag: 'button', href: null, target: null, rel: null, disabled: true, height: 32 });
  assert.equal(r.img, false);
});

test('a disabled button lets no click through, a press on its label included; tags report remove-click', async () => {
  const events = () => page.evaluate(() => globalThis.__gallery.events.splice(0));
  await events();
  await page.click('#btn-disabled-label', { force: true });
  await page.click('#btn-disabled', { force: true });
  await page.click('#btn-href-disabled', { force: true });
  await page.evaluate(() => document.getElementById('btn-disabled').click());
  await page.click('#btn');
  assert.deepEqual((await events()).map((e) => [e.type, e.id]), [['click', 'btn']]);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('btn-disabled')).cursor), 'not-allowed');

  await page.evaluate(() => document.getElementById('tag-novalue').shadowRoot.querySelector('[part="remove-button"]').click());
  await page.locator('#tag-value').evaluate((el) => el.shadowRoot.querySelector('button').click());
  assert.deepEqual(await events(), [
    { type: 'remove-click', id: 'tag-novalue', target: 'tag-novalue', detail: null },
    { type: 'document:remove-click', detail: null },
    { type: 'remove-click', id: 'tag-value', target: 'tag-value', detail: 'v1' },
    { type: 'document:remove-click', detail: 'v1' },
  ]);
  const label = await page.evaluate(() => document.getElementById('tag-novalue').shadowRoot.querySelector('button').getAttribute('aria-label'));
  assert.equal(label, 'Remove tag');
});

test('icon registries: the class registry wins, an unknown name renders nothing', async () => {
  const r = await page.evaluate(() => {
    const Svg = customElements.get('tsln-svg');
    const el = document.getElementById('svg-override');
    const before = el.shadowRoot.querySelector('svg').id;
    Svg.addIcon('plus', '<svg id="own-plus" viewBox="0 0 24 24"><path d="M0 0h24"/></svg>');
    el.setAttribute('key', '1');
    const missing = document.getElementById('svg-missing');
    return {
      before, after: el.shadowRoot.querySelector('svg').id, pageKept: !globalThis.tslnIcons.plus.includes('own-plus'),
      missing: missing.shadowRoot.childNodes.length, missingRect: missing.getBoundingClientRect().width,
      rect: el.getBoundingClientRect().width,
    };
  });
  assert.deepEqual(r, { before: '', after: 'own-plus', pageKept: true, missing: 0, missingRect: 0, rect: 20 });
});

test('one sheet per class; the style element is rewritten only when its text changes', async () => {
  const r = await page.evaluate(async () => {
    const a = document.getElementById('wh');
    const b = document.getElementById('zero');
    const sameSheet = a.shadowRoot.adoptedStyleSheets[0] === b.shadowRoot.adoptedStyleSheets[0] && a.shadowRoot.adoptedStyleSheets.length === 1;
    const otherClass = a.shadowRoot.adoptedStyleSheets[0] !== document.getElementById('grid3').shadowRoot.adoptedStyleSheets[0];
    const style = a.shadowRoot.querySelector('style');
    const seen = [];
    const obs = new MutationObserver((m) => seen.push(m.length));
    obs.observe(style, { childList: true, characterData: true, subtree: true });
    const flush = () => new Promise((res) => setTimeout(res, 0));
    a.setAttribute('w', '100');
    a.setAttribute('key', 'k1');
    a.setAttribute('wh', '40');
    await flush();
    const untouched = seen.length;
    a.setAttribute('wh', '41');
    await flush();
    obs.disconnect();
    const width = getComputedStyle(a).width;
    a.setAttribute('wh', '40');
    return { sameSheet, otherClass, untouched, changed: seen.length, width };
  });
  assert.deepEqual(r, { sameSheet: true, otherClass: true, untouched: 0, changed: 1, width: '41px' });
});

test('pixels: every icon in the colour of c (fixed-colour ones in theirs), token swatches near their sRGB values', async () => {
  await page.evaluate(() => document.querySelector('[data-section="swatches"]').scrollIntoView());
  const rects = await page.evaluate(() => ({
    icons: [...document.querySelectorAll('[data-icon]')].map((el) => {
      const r = el.getBoundingClientRect();
      return { name: el.dataset.icon, x: r.x, y: r.y, width: r.width, height: r.height };
    }),
    swatches: [...document.querySelectorAll('[data-swatch]')].map((el) => {
      const r = el.getBoundingClientRect();
      return { code: el.dataset.swatch, x: r.x + r.width / 2 - 2, y: r.y + r.height / 2 - 2, width: 4, height: 4 };
    }),
  }));
  const png = decodePng(await page.screenshot());
  const tokens = darkTokens();
  const faults = rects.icons.flatMap((r) => iconFaults(r.name, pixelsIn(png, r), tokens.bg, tokens.de));
  assert.equal(rects.icons.length, 92);
  assert.deepEqual(faults, []);
  for (const s of rects.swatches) {
    for (const p of pixelsIn(png, s)) assert.ok(distance(p, tokens[s.code]) <= 3, `${s.code}: rgb(${p}) against rgb(${tokens[s.code]})`);
  }
});

/** The value events logged since the last call. */
const valueEvents = () => page.evaluate(() => {
  const all = globalThis.__gallery.events.splice(0);
  return all.filter((e) => /value-/.test(e.type)).map((e) => [e.type, e.id, e.detail]);
});
const control = (id) => page.locator(`#${id}`).locator('.control');

test('inputs by real typing: event details, bubbling inside the shadow root only, type fallback', async () => {
  await page.evaluate(() => document.querySelector('[data-section="inputs"]').scrollIntoView());
  await valueEvents();
  await control('in-text').click();
  await page.keyboard.press('End');
  await page.keyboard.type('bc');
  await page.keyboard.press('Tab');
  assert.deepEqual(await valueEvents(), [
    ['document:value-input', 'in-text', 'ab'], ['document:value-input', 'in-text', 'abc'], ['document:value-change', 'in-text', 'abc'],
  ]);
  await page.locator('#in-inner').locator('.control').click();
  await page.keyboard.type('x');
  await page.keyboard.press('Tab');
  assert.deepEqual(await valueEvents(), [['wrapper:value-input', 'in-inner', 'x'], ['wrapper:value-change', 'in-inner', 'x']], 'not beyond the shadow root');

  await control('in-typenum').click();
  await page.keyboard.type('1a');
  await page.keyboard.press('Tab');
  assert.deepEqual(await valueEvents(), [['document:value-input', 'in-typenum', '1'], ['document:value-input', 'in-typenum', '1a'], ['document:value-change', 'in-typenum', '1a']]);
  const types = await page.evaluate(() => {
    const date = document.getElementById('in-date');
    const before = [date.getAttribute('type'), date.shadowRoot.querySelector('input').type];
    date.setAttribute('type', 'password');
    return [...before, date.getAttribute('type'), document.getElementById('in-typenum').shadowRoot.querySelector('input').type];
  });
  assert.deepEqual(types, ['date', 'date', 'date', 'text']);
  const small = await page.evaluate(() => document.getElementById('in-small').shadowRoot.querySelector('input').getBoundingClientRect());
  assert.deepEqual([small.width, small.height], [120, 24]);
});

test('input value: the property against the attribute and key; the textarea follows a frame later', async () => {
  const r = await page.evaluate(async () => {
    const el = document.getElementById('in-text');
    el.setAttribute('value', 'a');
    el.value = 'typed';
    const shown = [el.shadowRoot.querySelector('input').value, el.getAttribute('value')];
    el.setAttribute('key', String(Math.random()));
    const afterKey = el.value;
    const area = document.getElementById('in-area');
    area.setAttribute('value', 'two');
    const sameFrame = area.value;
    await new Promise((res) => requestAnimationFrame(() => res()));
    return { shown, afterKey, sameFrame, nextFrame: area.value };
  });
  assert.deepEqual(r, { shown: ['typed', 'a'], afterKey: 'a', sameFrame: 'one', nextFrame: 'two' });
});

test('number input: clamping, empty and bad input, and typing a number under the minimum', async () => {
  await valueEvents();
  await control('in-num').click();
  await page.keyboard.type('25');
  assert.equal(await control('in-num').inputValue(), '10');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('-');
  assert.deepEqual(await valueEvents(), [
    ['document:value-input', 'in-num', 2], ['document:value-input', 'in-num', 10], ['document:value-input', 'in-num', null],
  ]);
  await control('in-num-min').click();
  await page.keyboard.type('15');
  await page.keyboard.press('Tab');
  assert.equal(await control('in-num-min').inputValue(), '15');
  await control('in-num-min').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('2');
  await page.keyboard.press('Tab');
  assert.equal(await control('in-num-min').inputValue(), '10', 'the change clamps what typing left');
  assert.deepEqual(await valueEvents(), [
    ['document:value-input', 'in-num-min', 15], ['document:value-change', 'in-num-min', 15], ['document:value-change', 'in-num-min', 10],
  ]);
  assert.equal(await control('in-num-abc').inputValue(), '');
  assert.equal(await page.evaluate(() => document.getElementById('in-num-min').value), 10);
});

test('colour, slider and checkbox rules', async () => {
  await valueEvents();
  const r = await page.evaluate(() => {
    const color = document.getElementById('in-color');
    const colours = [color.value];
    color.setAttribute('value', '#fff');
    colours.push(color.value);
    color.setAttribute('value', '#12ab3C');
    colours.push(color.value);
    const slider = (id) => {
      const i = document.getElementById(id).shadowRoot.querySelector('input');
      return [i.min, i.max, i.step, i.value];
    };
    const plain = document.getElementById('in-check');
    const labelled = document.getElementById('in-check-label');
    const labels = [plain.hasAttribute('has-label'), labelled.hasAttribute('has-label'), labelled.shadowRoot.querySelector('.label').textContent, !!labelled.shadowRoot.querySelector('b')];
    plain.checked = 'yes';
    const set = [plain.checked, plain.value];
    plain.value = 0;
    set.push(plain.checked);
    return { colours, sliders: [slider('in-slider'), slider('in-slider-min')], labels, set };
  });
  assert.deepEqual(r, {
    colours: ['#000000', '#000000', '#12ab3c'],
    sliders: [['0', '100', '1', '0'], ['5', '100', '1', '5']],
    labels: [false, true, '<b>Agree</b>', false],
    set: [true, true, false],
  });
  await control('in-slider').focus();
  await page.keyboard.press('ArrowRight');
  await page.locator('#in-check-label').locator('.box').click();
  assert.deepEqual(await valueEvents(), [
    ['document:value-input', 'in-slider', 1], ['document:value-change', 'in-slider', 1], ['document:value-change', 'in-check-label', false],
  ]);
});

const dialogState = (id) => page.evaluate((i) => {
  const d = document.getElementById(i);
  const content = d.querySelector('[slot="content"]');
  const slot = d.shadowRoot.querySelector('slot[name="content"]');
  const r = content.getBoundingClientRect();
  return {
    attr: d.hasAttribute('open'), native: d.dialog.open, slot: !!slot,
    margin: slot ? [slot.style.marginTop, slot.style.marginBottom] : null, height: d.dialog.style.height,
    content: { top: Math.round(r.top), h: content.offsetHeight, w: Math.round(r.width) }, inner: innerHeight,
  };
}, id);

test('dialog: focus moves in, Tab stays inside, Escape twice with an owner that ignores close, focus returns into a shadow root', async () => {
  await page.evaluate(() => { globalThis.__gallery.owner.ignore = true; globalThis.__gallery.owner.closes = 0; });
  await page.locator('#dlg-shadow-opener').locator('#shadow-open').click();
  await page.waitForFunction(() => document.getElementById('dlg').dialog.open);
  const focused = () => page.evaluate(() => {
    let el = document.activeElement;
    const path = [el.id || el.localName];
    while (el.shadowRoot?.activeElement) { el = el.shadowRoot.activeElement; path.push(el.id || el.localName); }
    return path.join('>');
  });
  assert.equal(await focused(), 'dlg-first>input', 'the first focusable control of the content');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'dlg-last>button');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'dlg-first>input', 'Tab wraps inside the dialog');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(), 'dlg-last>button');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await frame();
  assert.equal(await page.evaluate(() => globalThis.__gallery.owner.closes), 2);
  assert.deepEqual((({ attr, native }) => ({ attr, native }))(await dialogState('dlg')), { attr: true, native: true }, 'open and the native dialog agree');
  await page.evaluate(() => { globalThis.__gallery.owner.ignore = false; document.getElementById('dlg').removeAttribute('open'); });
  const s = await dialogState('dlg');
  assert.deepEqual([s.native, s.slot], [false, false]);
  assert.equal(await focused(), 'dlg-shadow-opener>shadow-open', 'focus back on the opener inside its shadow root');
});

test('dialog: centring short and tall content, late content within the retries, backdrop presses', async () => {
  await page.evaluate(() => { globalThis.__gallery.owner.closes = 0; document.getElementById('dlg').setAttribute('open', ''); });
  // Settled: the last centring ran after the content's final size.
  await page.waitForFunction(() => {
    const d = document.getElementById('dlg');
    const h = d.querySelector('[slot="content"]').offsetHeight;
    return d.shadowRoot.querySelector('slot').style.marginTop === `${Math.floor((innerHeight - h) / 2)}px`;
  }, null, { timeout: 2000 });
  await page.waitForTimeout(200); // the opening animation is over
  let s = await dialogState('dlg');
  const m = Math.floor((s.inner - s.content.h) / 2);
  assert.deepEqual([s.margin, s.height], [[`${m}px`, `${m}px`], 'auto']);
  assert.ok(Math.abs(s.content.top - m) <= 1, `centred: top ${s.content.top}, margin ${m}`);

  const box = await page.locator('#dlg-content').boundingBox();
  await page.mouse.move(box.x + 10, box.y + 10);
  await page.mouse.down();
  await page.mouse.move(5, 5);
  await page.mouse.up();
  assert.equal(await page.evaluate(() => globalThis.__gallery.owner.closes), 0, 'press inside, release on the backdrop');
  await page.mouse.click(5, 5, { button: 'right' });
  assert.equal(await page.evaluate(() => globalThis.__gallery.owner.closes), 1, 'context menu on the backdrop');
  assert.equal((await dialogState('dlg')).attr, false);

  await page.evaluate(() => document.getElementById('dlg-tall').setAttribute('open', ''));
  await frame(); await frame();
  s = await dialogState('dlg-tall');
  assert.deepEqual([s.margin, s.height], [['40px', '40px'], '100vh']);
  await page.mouse.click(5, 5);
  assert.equal((await dialogState('dlg-tall')).attr, false, 'press and release on the backdrop');

  await page.evaluate(() => document.getElementById('dlg-late').setAttribute('open', ''));
  await frame();
  assert.deepEqual((await dialogState('dlg-late')).margin, ['', ''], 'no height yet: the sheet margins of 40px stay');
  await page.evaluate(() => { document.getElementById('dlg-late-content').style.removeProperty('display'); });
  await frame(); await frame(); await frame();
  s = await dialogState('dlg-late');
  assert.equal(s.content.h, 120, JSON.stringify(s));
  const late = Math.floor((s.inner - 120) / 2);
  assert.deepEqual(s.margin, [`${late}px`, `${late}px`], JSON.stringify(s));
  await page.evaluate(() => document.getElementById('dlg-late').removeAttribute('open'));
});

test('dialog: long words through a nested shadow root, undone exactly; sizes; no animation under reduced motion', async () => {
  const marks = () => page.evaluate(() => {
    const deep = document.getElementById('dlg-nested').shadowRoot.getElementById('dlg-deep');
    return ['dlg-word', 'dlg-ellipsis', 'dlg-kept'].map((id) => document.getElementById(id).hasAttribute('break-long-tokens')).concat(deep.hasAttribute('break-long-tokens'));
  });
  await page.evaluate(() => document.getElementById('dlg').setAttribute('open', ''));
  assert.deepEqual(await marks(), [true, false, true, true]);
  const width = async (w) => {
    await page.setViewportSize({ width: w, height: 800 });
    await frame();
    return page.evaluate(() => document.getElementById('dlg-content').offsetWidth);
  };
  assert.equal(await width(1200), 600, 'md is half the viewport');
  assert.equal(await width(700), 700 - 32, 'at md and narrower: the viewport less the side margins');
  await page.setViewportSize({ width: 1280, height: 800 });
  const anim = () => page.evaluate(() => getComputedStyle(document.getElementById('dlg-content')).animationName);
  assert.equal(await anim(), 'tsln-dialog-in');
  await page.emulateMedia({ reducedMotion: 'reduce' });
  assert.equal(await anim(), 'none');
  await page.emulateMedia({ reducedMotion: null });
  await page.evaluate(() => document.getElementById('dlg').removeAttribute('open'));
  assert.deepEqual(await marks(), [false, false, true, false]);
});

test('popover: measured position, hidden until positioned, backdrop click, no-overlay letting the page work, refreshContent', async () => {
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.evaluate(() => { globalThis.__gallery.owner.popoverCloses = 0; globalThis.__gallery.events.length = 0; });
  const first = await page.evaluate(() => {
    const p = document.getElementById('pop');
    p.setAttribute('open', '');
    return { positioned: p.hasAttribute('positioned'), visibility: getComputedStyle(p.popover).visibility, wrapped: p.content.contains(document.getElementById('pop-item')) };
  });
  assert.deepEqual(first, { positioned: false, visibility: 'hidden', wrapped: true });
  await page.waitForFunction(() => document.getElementById('pop').hasAttribute('positioned'));
  const placed = await page.evaluate(() => {
    const r = document.getElementById('pop').popover.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, visibility: getComputedStyle(document.getElementById('pop').popover).visibility };
  });
  assert.deepEqual(placed, { left: 990 - placed.width, top: 108, width: placed.width, visibility: 'visible' });
  await page.mouse.click(500, 700);
  assert.equal(await page.evaluate(() => globalThis.__gallery.owner.popoverCloses), 1);
  const refreshed = await page.evaluate(() => {
    const p = document.getElementById('pop');
    const extra = document.createElement('tsln-text');
    extra.id = 'pop-extra';
    extra.setAttribute('slot', 'content');
    p.append(extra);
    p.refreshContent();
    return [extra.parentElement === p.content, extra.hasAttribute('slot')];
  });
  assert.deepEqual(refreshed, [true, false]);
  await page.evaluate(() => document.getElementById('pop').removeAttribute('open'));

  await page.locator('#pop-focus').locator('input').focus();
  await page.evaluate(() => document.getElementById('pop-free').setAttribute('open', ''));
  await page.waitForFunction(() => document.getElementById('pop-free').hasAttribute('positioned'));
  const free = await page.evaluate(() => {
    const r = document.getElementById('pop-free').popover.getBoundingClientRect();
    return { left: r.left, top: r.top, focus: document.activeElement.id };
  });
  assert.deepEqual(free, { left: 8, top: 8, focus: 'pop-focus' });
  await page.evaluate(() => globalThis.__gallery.events.splice(0));
  await page.click('#btn');
  assert.deepEqual((await page.evaluate(() => globalThis.__gallery.events.splice(0))).map((e) => e.id), ['btn'], 'the page behind stays usable');
  assert.equal(await page.evaluate(() => globalThis.__gallery.owner.popoverCloses), 1, 'no close from a page click');
  await page.evaluate(() => document.getElementById('pop-free').removeAttribute('open'));
  await page.setViewportSize({ width: 1280, height: 800 });
});

/** The focused element through open shadow roots, as "id>inner". */
const focusPath = () => page.evaluate(() => {
  let el = document.activeElement;
  const path = [el.id || el.localName];
  while (el.shadowRoot?.activeElement) { el = el.shadowRoot.activeElement; path.push(el.id || el.localName); }
  return path.join('>');
});

test('modal popover: focus moves in, Tab stays inside, Escape and an engine close re-show it, focus returns', async () => {
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.evaluate(() => { globalThis.__gallery.owner.popoverCloses = 0; });
  await page.locator('#pop-focus').locator('input').focus();
  await page.evaluate(() => document.getElementById('pop').setAttribute('open', ''));
  await page.waitForFunction(() => document.getElementById('pop').hasAttribute('positioned'));
  assert.equal(await focusPath(), 'pop-first>input', 'the first focusable control of the content');
  await page.keyboard.press('Tab');
  assert.equal(await focusPath(), 'pop-last>button');
  await page.keyboard.press('Tab');
  assert.equal(await focusPath(), 'pop-first>input', 'Tab wraps inside the popover');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focusPath(), 'pop-last>button');
  const native = () => page.evaluate(() => {
    const p = document.getElementById('pop');
    const d = p.shadowRoot.querySelector('dialog');
    return { attr: p.hasAttribute('open'), open: d.open, modal: d.matches(':modal'), closes: globalThis.__gallery.owner.popoverCloses };
  });
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await frame();
  assert.deepEqual(await native(), { attr: true, open: true, modal: true, closes: 2 }, 'only the owner closes it');
  await page.evaluate(() => document.getElementById('pop').shadowRoot.querySelector('dialog').close());
  assert.deepEqual(await native(), { attr: true, open: true, modal: true, closes: 2 }, 'a native close while open is undone at once');
  await page.evaluate(() => document.getElementById('pop').removeAttribute('open'));
  assert.deepEqual((({ attr, open }) => ({ attr, open }))(await native()), { attr: false, open: false });
  assert.equal(await focusPath(), 'pop-focus>input', 'focus back where it was');
  await page.setViewportSize({ width: 1280, height: 800 });
});

test('tooltip: sizes, text content, bad size and place, focus staying in an input', async () => {
  await page.setViewportSize({ width: 1280, height: 800 });
  const show = async (id) => {
    await page.evaluate((i) => document.getElementById(i).setAttribute('open', ''), id);
    await page.waitForFunction((i) => document.getElementById(i).shadowRoot.querySelector('tsln-popover').hasAttribute('positioned'), id);
    return page.evaluate((i) => {
      const pop = document.getElementById(i).shadowRoot.querySelector('tsln-popover');
      const r = pop.popover.getBoundingClientRect();
      const text = pop.content.querySelector('tsln-text');
      const probe = document.createElement('div');
      probe.style.fontSize = `var(--${text.getAttribute('s')}-font-size)`;
      document.body.append(probe);
      const step = getComputedStyle(probe).fontSize;
      probe.remove();
      return {
        w: Math.round(pop.content.getBoundingClientRect().width), left: Math.round(r.left), top: Math.round(r.top), h: Math.round(r.height),
        step: text.getAttribute('s'), sized: getComputedStyle(text).fontSize === step, noOverlay: pop.hasAttribute('no-overlay'),
        bgc: pop.content.getAttribute('bgc'), text: text.textContent, markup: !!pop.content.querySelector('b'),
      };
    }, id);
  };
  const hide = (id) => page.evaluate((i) => document.getElementById(i).removeAttribute('open'), id);
  await page.locator('#pop-focus').locator('input').focus();
  const sm = await show('tip-sm');
  assert.deepEqual((({ w, step, sized, noOverlay, bgc, markup }) => ({ w, step, sized, noOverlay, bgc, markup }))(sm),
    { w: 320, step: 'sm', sized: true, noOverlay: true, bgc: 'mu', markup: false });
  assert.ok(sm.text.startsWith('<b>not bold</b> words'), 'the content is text');
  assert.deepEqual([sm.left, sm.top], [300 - 160, 400 - sm.h - 8], 'place t by default: centred above the anchor');
  assert.equal(await focusPath(), 'pop-focus>input', 'focus stays in the input');
  await page.keyboard.type('7');
  assert.equal(await page.evaluate(() => document.getElementById('pop-focus').value), '7', 'typing goes on in the input');
  await hide('tip-sm');
  const rows = [['tip-md', 360, 'sm'], ['tip-lg', 420, 'md'], ['tip-odd', 320, 'sm']];
  for (const [id, w, step] of rows) {
    const r = await show(id);
    assert.deepEqual([r.w, r.step, r.sized], [w, step, true], id);
    if (id === 'tip-odd') assert.equal(r.top, 408, 'an unknown place counts as bs');
    await hide(id);
  }
  await page.setViewportSize({ width: 300, height: 800 });
  assert.equal((await show('tip-lg')).w, 300 - 16, 'never wider than the viewport less 16px');
  await hide('tip-lg');
  assert.equal(await focusPath(), 'pop-focus>input');
  await page.evaluate(() => { document.getElementById('pop-focus').value = ''; });
  await page.setViewportSize({ width: 1280, height: 800 });
  assert.deepEqual(errors, []);
});

// ------------------------------------------------ choice elements and form

const gallery = {
  /** The logged events of the section's elements since the last call (document-level logs left out). */
  events: () => page.evaluate(() => globalThis.__gallery.events.splice(0).filter((e) => !e.type.startsWith('document:'))),
  /** Waits until the popover inside the element is open and placed. */
  placed: (id) => page.waitForFunction((i) => {
    const root = document.getElementById(i).shadowRoot;
    return [...root.querySelectorAll('tsln-popover')].some((p) => p.hasAttribute('positioned'));
  }, id),
  closed: (id) => page.waitForFunction((i) => ![...document.getElementById(i).shadowRoot.querySelectorAll('tsln-popover')].some((p) => p.isOpen), id),
  colour: (id, sel) => page.evaluate(([i, s]) => getComputedStyle(document.getElementById(i).shadowRoot.querySelector(s)).color, [id, sel]),
};

test('select: label follows the prop, placeholder, clear, anchor, hovered row, add entry', async () => {
  await gallery.events();
  const button = page.locator('#sel [data-testid="select-button"]');
  assert.equal((await button.textContent()).trim(), 'Pick one');
  assert.equal(await gallery.colour('sel', '.label'), await token('--muted-foreground'));
  assert.equal(await page.locator('#sel [data-testid="select-clear-button"]').count(), 0, 'no clear icon without a value');
  await button.click();
  await gallery.placed('sel');
  const anchor = await page.evaluate(() => {
    const el = document.getElementById('sel').shadowRoot;
    const r = el.querySelector('[data-testid="select-button"]').getBoundingClientRect();
    const pop = el.querySelector('tsln-popover');
    return { x: Number(pop.getAttribute('x')), y: Number(pop.getAttribute('y')), want: [Math.round(r.left - 24), Math.round(r.bottom + 12)], place: pop.getAttribute('place') };
  });
  assert.deepEqual([anchor.x, anchor.y, anchor.place], [...anchor.want, 'rs']);
  const rowState = () => page.evaluate(() => [...document.getElementById('sel').shadowRoot.querySelectorAll('.option')].map((o) => o.className.replace('option ', '')));
  assert.deepEqual(await rowState(), ['plain', 'plain', 'plain'], 'nothing chosen, nothing hovered');
  await page.locator('#sel .option >> text=Pear').hover();
  assert.deepEqual(await rowState(), ['plain', 'hovered', 'plain']);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('sel').shadowRoot.querySelectorAll('.option')[1]).backgroundColor), await page.evaluate(() => {
    const p = document.createElement('div'); p.style.background = 'var(--accent)'; document.body.append(p); const c = getComputedStyle(p).backgroundColor; p.remove(); return c;
  }));
  await page.locator('#sel [data-testid="opt-apple"]').click();
  await gallery.closed('sel');
  const [change] = await gallery.events();
  assert.deepEqual(change.detail, { value: 'apple', label: 'Apple', index: 1, item: { label: 'Apple', value: 'apple', icon: 'plus', suffixText: 'red', testId: 'opt-apple' } });
  await frame();
  assert.deepEqual(await page.evaluate(() => [...document.getElementById('sel').shadowRoot.querySelectorAll('#button .label, #button .end')].map((n) => n.textContent)), ['Apple', 'red'], 'the owner followed: label and suffix text');
  // Opening again marks the row of the value as hovered, the chosen row is muted.
  await button.click();
  await gallery.placed('sel');
  assert.deepEqual(await rowState(), ['hovered', 'plain', 'plain']);
  const add = page.locator('#sel [data-testid="select-add-option"]');
  assert.equal((await add.textContent()).trim(), '+ Fruit');
  await add.click();
  await gallery.closed('sel');
  assert.deepEqual((await gallery.events()).map((e) => e.type), ['add-option-click']);
  await page.locator('#sel [data-testid="select-clear-button"]').click();
  assert.deepEqual((await gallery.events()).map((e) => [e.type, e.detail]), [['value-change', { value: undefined, label: undefined, index: null, item: undefined }]], 'cleared');
  await frame();
  assert.equal((await button.textContent()).trim(), 'Pick one');
  // A value matching no item: the default placeholder, muted, and still the clear icon; a select whose owner does not follow keeps its label.
  assert.equal((await page.locator('#sel-nomatch [data-testid="select-button"]').textContent()).trim(), 'Select an option');
  assert.equal(await page.locator('#sel-nomatch [data-testid="select-clear-button"]').count(), 1);
  await page.locator('#sel-nomatch [data-testid="select-button"]').click();
  await gallery.placed('sel-nomatch');
  await page.locator('#sel-nomatch .option >> text=Box').click();
  await gallery.closed('sel-nomatch');
  assert.deepEqual((await gallery.events()).at(-1)?.detail?.value, { kind: 'box', size: [1, 2] });
  await frame();
  assert.equal((await page.locator('#sel-nomatch [data-testid="select-button"]').textContent()).trim(), 'Select an option');
  // Disabled: tab index -1, no clear icon, a click opens nothing.
  const off = page.locator('#sel-off [data-testid="select-button"]');
  assert.equal(await off.getAttribute('tabindex'), '-1');
  assert.equal(await page.locator('#sel-off [data-testid="select-clear-button"]').count(), 0);
  await off.click();
  await frame();
  assert.equal(await page.evaluate(() => document.getElementById('sel-off').shadowRoot.querySelector('tsln-popover').hasAttribute('open')), false);
  assert.deepEqual(await gallery.events(), []);
});

test('segmented control: toggling, noClear, object values by deep equality, aria-pressed, add segment', async () => {
  await gallery.events();
  const pressed = (id) => page.evaluate((i) => [...document.getElementById(i).shadowRoot.querySelectorAll('.segment')].map((s) => s.getAttribute('aria-pressed')), id);
  const seg = (id, label) => page.locator(`#${id} .segment >> text=${label}`);
  assert.equal(await page.evaluate(() => document.getElementById('seg').shadowRoot.querySelector('[role="group"]').getAttribute('aria-label')), 'Segmented control');
  await seg('seg', 'Large').click();
  await frame();
  assert.deepEqual(await pressed('seg'), ['false', 'true']);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('seg').shadowRoot.querySelectorAll('.segment .text')[1]).color), await token('--accent-foreground'));
  await seg('seg', 'Large').click();
  await frame();
  assert.deepEqual(await pressed('seg'), ['false', 'false'], 'pressing the chosen segment clears it');
  // The owner hands a fresh copy of an object value: still recognised.
  await page.evaluate(() => { document.getElementById('seg').selectedValue = { w: 1 }; });
  await frame();
  assert.deepEqual(await pressed('seg'), ['true', 'false']);
  await seg('seg-noclear', 'Small').click();
  await frame();
  await seg('seg-noclear', 'Small').click();
  await page.locator('#seg [data-testid="segmented-control-add-option"]').click();
  const events = (await gallery.events()).map((e) => [e.id, e.type, e.detail?.value, e.detail?.index]);
  assert.deepEqual(events, [
    ['seg', 'value-change', { w: 2 }, 2 - 1], ['seg', 'value-change', undefined, null],
    ['seg-noclear', 'value-change', { w: 1 }, 0], ['seg-noclear', 'value-change', { w: 1 }, 0],
    ['seg', 'add-option-click', undefined, undefined],
  ]);
});

test('tag select: draft against committed, Save, dismissal, methods, width', async () => {
  await gallery.events();
  const trigger = page.locator('#tags [data-testid="tag-select-trigger"]');
  const tags = () => page.evaluate(() => [...document.getElementById('tags').shadowRoot.querySelectorAll('#trigger tsln-tag')].map((t) => t.textContent.trim()));
  const chips = () => page.evaluate(() => [...document.getElementById('tags').shadowRoot.querySelectorAll('.chip')].map((c) => `${c.textContent.trim()}:${c.getAttribute('aria-pressed')}`));
  assert.deepEqual(await tags(), ['Add tag']);
  await trigger.click();
  await gallery.placed('tags');
  const width = await page.evaluate(() => {
    const root = document.getElementById('tags').shadowRoot;
    return [root.querySelector('#trigger').getBoundingClientRect().width, root.querySelector('[data-tsln-popover-content]').getBoundingClientRect().width];
  });
  assert.deepEqual(width, [100, 240], 'a 100px trigger opens a 240px popover');
  assert.deepEqual(await chips(), ['Red:false', 'Blue:false']);
  await page.locator('#tags .chip >> text=Blue').click();
  assert.deepEqual(await chips(), ['Red:false', 'Bluecold:true'], 'a drafted item shows its suffix text');
  await page.locator('#tags .chip >> text=Red').click();
  assert.deepEqual(await chips(), ['RedAdded:true', 'Bluecold:true']);
  assert.deepEqual(await tags(), ['Add tag'], 'the draft is not committed');
  // Dismissal by the backdrop drops the draft.
  await page.mouse.click(1200, 700);
  await gallery.closed('tags');
  assert.deepEqual(await tags(), ['Add tag']);
  assert.deepEqual((await gallery.events()).map((e) => [e.type, e.detail]), [
    ['open-change', { open: true }], ['draft-value-change', { value: ['blue'] }], ['draft-value-change', { value: ['blue', 'red'] }], ['open-change', { open: false }],
  ]);
  await trigger.click();
  await gallery.placed('tags');
  assert.deepEqual(await chips(), ['Red:false', 'Blue:false'], 'opened again from the committed values');
  await page.locator('#tags .chip >> text=Red').click();
  await page.locator('#tags [data-testid="tag-select-submit"]').click();
  await gallery.closed('tags');
  assert.deepEqual(await tags(), ['Red']);
  assert.deepEqual((await gallery.events()).slice(2).map((e) => [e.type, e.detail]), [
    ['value-change', { value: ['red'], operation: 'set', changedValue: ['red'], label: undefined, item: undefined, index: null }], ['open-change', { open: false }],
  ]);
  // Methods: appending a drafted value changes nothing; setDraftSelectedValues and refreshPopover with keepOpen open it.
  await page.evaluate(() => document.getElementById('tags').appendDraftSelectedValue({ value: 'red' }));
  await frame();
  assert.equal(await page.evaluate(() => document.getElementById('tags').shadowRoot.querySelector('tsln-popover')), null);
  await page.evaluate(() => document.getElementById('tags').appendDraftSelectedValue({ value: 'blue', keepOpen: true }));
  await gallery.placed('tags');
  assert.deepEqual(await chips(), ['RedAdded:true', 'Bluecold:true']);
  await page.evaluate(() => document.getElementById('tags').appendDraftSelectedValue({ value: 'blue' }));
  await page.evaluate(() => document.getElementById('tags').setDraftSelectedValues({ values: ['blue'] }));
  await frame();
  assert.deepEqual(await chips(), ['Red:false', 'Bluecold:true']);
  await page.keyboard.press('Escape');
  await gallery.closed('tags');
  await page.evaluate(() => document.getElementById('tags').refreshPopover({ keepOpen: true }));
  await gallery.placed('tags');
  assert.deepEqual(await chips(), ['RedAdded:true', 'Blue:false'], 'refreshPopover with an empty draft opens with the committed values');
  await page.keyboard.press('Escape');
  await gallery.closed('tags');
  assert.deepEqual(await tags(), ['Red']);
  // Chip look: custom properties on each chip, the faint mix for options outside the draft.
  const style = await page.evaluate(() => document.getElementById('tags').shadowRoot.querySelector('#trigger tsln-tag').getAttribute('style'));
  assert.match(style, /--tag-border-radius: var\(--border-radius-md\); --muted-foreground: var\(--foreground\);/);
  await gallery.events();
});

test('dropdown menu: rows, item-click details, href item, disabled items, close', async () => {
  await gallery.events();
  await page.locator('#menu-opener').click();
  await gallery.placed('menu');
  const rows = await page.evaluate(() => {
    const root = document.getElementById('menu').shadowRoot;
    return {
      headings: [...root.querySelectorAll('.heading')].map((h) => h.textContent),
      separators: root.querySelectorAll('.separator').length,
      rename: root.querySelector('[data-testid="menu-rename"]').textContent,
      help: [root.querySelector('[data-testid="menu-help"]').closest('a')?.getAttribute('href'), root.querySelector('[data-testid="menu-help"]').closest('a')?.target, root.querySelector('[data-testid="menu-help"]').closest('a')?.rel],
      bad: root.querySelector('[data-testid="menu-bad"]').closest('a')?.hasAttribute('href'),
      size: (({ width, height }) => [width, height])(root.querySelector('[data-tsln-popover-content]').getBoundingClientRect()),
    };
  });
  assert.deepEqual(rows, { headings: ['Actions'], separators: 1, rename: 'RenameF2', help: ['https://example.org/help', '_blank', 'noopener noreferrer'], bad: false, size: [300, 300] });
  await page.locator('#menu [data-testid="menu-delete"]').click();
  await page.locator('#menu [data-testid="menu-rename"]').click();
  const [click] = await gallery.events();
  assert.deepEqual(click, { type: 'item-click', id: 'menu', detail: { index: 1, item: { label: 'Rename', id: 'rename', path: 'a.b', value: 'r', shortcut: 'F2', testId: 'menu-rename' }, id: 'rename', path: 'a.b', href: undefined, trigger: 'click' } });
  await page.context().route('https://example.org/**', (r) => r.fulfill({ body: 'help', contentType: 'text/plain' }));
  const popup = page.context().waitForEvent('page');
  await page.locator('#menu [data-testid="menu-help"]').click();
  const opened = await popup;
  await opened.waitForLoadState();
  assert.equal(opened.url(), 'https://example.org/help', 'opened in a new browsing context');
  await opened.close();
  await page.context().unroute('https://example.org/**');
  assert.deepEqual((await gallery.events()).map((e) => [e.type, e.detail.id, e.detail.href]), [['item-click', 'help', 'https://example.org/help']], 'a link still reports item-click; the disabled item nothing');
  const bubbled = await page.evaluate(() => new Promise((resolve) => {
    let seen = false;
    const mark = () => { seen = true; };
    document.addEventListener('item-click', mark);
    document.getElementById('menu').shadowRoot.querySelector('[data-testid="menu-rename"]').click();
    setTimeout(() => { document.removeEventListener('item-click', mark); resolve(seen); }, 0);
  }));
  assert.equal(bubbled, false, 'item-click does not bubble');
  await gallery.events();
  await page.keyboard.press('Escape');
  await gallery.closed('menu');
  assert.deepEqual((await gallery.events()).map((e) => e.type), ['close']);
});

test('keyboard only: a select opened with Enter and closed with Escape; a tag toggled with Space and saved', async () => {
  await gallery.events();
  await page.locator('#sel [data-testid="select-button"]').focus();
  await page.keyboard.press('Enter');
  await gallery.placed('sel');
  await page.keyboard.press('Escape');
  await gallery.closed('sel');
  assert.equal(await page.evaluate(() => document.getElementById('sel').shadowRoot.activeElement?.getAttribute('data-testid')), 'select-button', 'focus back on the button');
  await page.locator('#tags [data-testid="tag-select-trigger"]').focus();
  await page.keyboard.press(' ');
  await gallery.placed('tags');
  // Focus moved into the popover, on the first chip (Red, committed).
  assert.equal(await page.evaluate(() => document.getElementById('tags').shadowRoot.activeElement?.textContent.trim()), 'RedAdded');
  await page.keyboard.press('Tab');
  await page.keyboard.press(' ');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.getElementById('tags').shadowRoot.activeElement?.getAttribute('data-testid')), 'tag-select-submit');
  await page.keyboard.press('Enter');
  await gallery.closed('tags');
  assert.deepEqual(await page.evaluate(() => [...document.getElementById('tags').shadowRoot.querySelectorAll('#trigger tsln-tag')].map((t) => t.textContent.trim())), ['Red', 'Blue']);
  assert.equal(await page.evaluate(() => document.getElementById('tags').shadowRoot.activeElement?.getAttribute('data-testid')), 'tag-select-trigger');
  await gallery.events();
});

test('popover input: delayed focus under a fake clock, Enter, Escape, Submit; slider input', async () => {
  // A page of its own, so the fake clock never reaches the other tests.
  const clocked = await browser.newPage();
  await clocked.clock.install();
  await clocked.goto(pages.url('gallery'));
  await clocked.waitForFunction(() => globalThis.__gallery?.ready === true);
  // From here on time moves only when the test says so.
  await clocked.clock.pauseAt(await clocked.evaluate(() => Date.now() + 1000));
  const events = () => clocked.evaluate(() => globalThis.__gallery.events.splice(0).filter((e) => e.id === 'pin' && !e.type.includes(':')).map((e) => [e.type, e.detail]));
  const shown = () => clocked.evaluate(() => document.getElementById('pin').shadowRoot.querySelector('.value').textContent);
  const focused = () => clocked.evaluate(() => document.getElementById('pin').shadowRoot.activeElement?.id ?? null);
  assert.equal(await shown(), '-');
  assert.equal(await clocked.evaluate(() => getComputedStyle(document.getElementById('pin').shadowRoot.querySelector('.value')).color),
    await clocked.evaluate(() => { const p = document.createElement('div'); p.style.color = 'var(--muted-foreground)'; document.body.append(p); const c = getComputedStyle(p).color; p.remove(); return c; }));
  const inputValue = () => clocked.evaluate(() => document.getElementById('pin').shadowRoot.querySelector('tsln-input').value);
  /** Opens the box; the input's text 49ms and 51ms later. */
  const open = async () => {
    await clocked.evaluate(() => document.getElementById('pin').shadowRoot.querySelector('.box').click());
    await clocked.clock.runFor(49);
    const early = await inputValue();
    await clocked.clock.runFor(2);
    const late = await inputValue();
    await clocked.clock.runFor(100);
    return [early, late];
  };
  await open();
  assert.equal(await focused(), 'input');
  await clocked.keyboard.type('Zoe');
  await clocked.keyboard.press('Enter');
  await clocked.clock.runFor(50);
  assert.equal(await shown(), 'Zoe');
  assert.deepEqual(await events(), [['value-change', { value: 'Zoe' }]]);
  await open();
  await clocked.keyboard.type('y');
  await clocked.keyboard.press('Escape');
  await clocked.clock.runFor(50);
  assert.equal(await shown(), 'Zoe', 'Escape leaves the value unchanged');
  assert.deepEqual(await open(), ['Zoey', 'Zoe'], 'the input receives the value 50ms after opening');
  assert.equal(await focused(), 'input');
  await clocked.keyboard.press('End');
  await clocked.keyboard.type('!');
  await clocked.evaluate(() => document.getElementById('pin').shadowRoot.querySelector('tsln-button').shadowRoot.querySelector('button').click());
  await clocked.clock.runFor(50);
  assert.equal(await shown(), 'Zoe!');
  assert.deepEqual(await events(), [['value-change', { value: 'Zoe!' }]]);
  await clocked.close();

  // Slider input: the box moves the slider, an emptied box sets 0.
  await gallery.events();
  const number = page.locator('#sli tsln-input-number input');
  await number.fill('30');
  await number.press('Tab');
  const state = () => page.evaluate(() => {
    const el = document.getElementById('sli');
    return [el.getAttribute('value'), el.shadowRoot.querySelector('tsln-slider').value, el.shadowRoot.querySelector('tsln-input-number').value];
  });
  await frame();
  assert.deepEqual(await state(), ['30', 30, 30]);
  await number.fill('');
  await number.press('Tab');
  await frame();
  assert.deepEqual(await state(), ['0', 0, 0], 'an emptied box gives 0');
  const reported = (await gallery.events()).filter((e) => e.id === 'sli').map((e) => [e.type, e.detail.value]);
  assert.deepEqual(reported.at(-1), ['value-change', 0]);
  assert.ok(reported.some(([t, v]) => t === 'value-change' && v === 30));
});

const form = {
  events: async (types) => (await gallery.events()).filter((e) => e.id === 'form' && (!types || types.includes(e.type))),
  control: (name) => page.locator(`#form [data-field-name="${name}"]`),
  errors: () => page.evaluate(() => [...document.getElementById('form').shadowRoot.querySelectorAll('.error')].map((e) => e.textContent)),
  values: () => page.evaluate(() => document.getElementById('form').getValues()),
};

const INITIAL = {
  name: 'Ann', secret: '', day: '', at: '', when: '', count: null, notes: '', fruit: null, size: null, labels: [], tint: '#000000',
  level: 2, volume: 0, nick: '', agree: false, blur: false, picture: null, deep: { note: '' }, odd: '',
};

test('form: every field type, rendering against context, text only, initial values', async () => {
  await page.evaluate(() => document.querySelector('[data-section="choices"]').scrollIntoView());
  const r = await page.evaluate(() => {
    const root = document.getElementById('form').shadowRoot;
    const controls = Object.fromEntries([...root.querySelectorAll('[data-field-name]')].map((c) => [c.getAttribute('data-field-name'), c.localName]));
    const field = (label) => [...root.querySelectorAll('.field')].find((f) => f.querySelector('.label')?.textContent === label);
    return {
      controls,
      title: root.querySelector('.title').textContent,
      description: root.querySelector('.heading .description').textContent,
      password: root.querySelector('[data-field-name="secret"]').shadowRoot.querySelector('input').type,
      fruitOptions: root.querySelector('[data-field-name="fruit"]').options.length,
      odd: field('Odd one').querySelectorAll('[data-field-name]').length,
      readOnly: [root.querySelector('.readOnly').textContent, root.querySelector('.readOnly b')],
      section: [...root.querySelectorAll('.sectionTitle')].map((s) => s.textContent),
      slot: root.querySelector('slot[name="extra"]').assignedElements().map((e) => e.id),
      star: field('Name').querySelector('.star')?.textContent,
      image: root.querySelector('.image').textContent,
      imageBorder: getComputedStyle(root.querySelector('.imageBox')).borderTopWidth,
      widths: ['name', 'tint', 'agree'].map((n) => Math.round(root.querySelector(`[data-field-name="${n}"]`).shadowRoot.querySelector('.control')?.getBoundingClientRect().width ?? -1)),
      formWidth: Math.round(root.querySelector('.formRoot').getBoundingClientRect().width - 2 * parseFloat(getComputedStyle(root.querySelector('.formRoot')).paddingLeft)),
    };
  });
  assert.deepEqual(r.controls, {
    name: 'tsln-input', secret: 'tsln-input', day: 'tsln-input-date', at: 'tsln-input-time', when: 'tsln-input-datetime', count: 'tsln-input-number',
    notes: 'tsln-textarea', fruit: 'tsln-select', size: 'tsln-segmented-control', labels: 'tsln-tag-select', tint: 'tsln-color-picker', level: 'tsln-slider',
    volume: 'tsln-slider-input', nick: 'tsln-popover-input', agree: 'tsln-checkbox', blur: 'tsln-checkbox', picture: 'div', 'deep.note': 'tsln-input',
  });
  assert.deepEqual([r.title, r.description, r.password, r.fruitOptions, r.odd], ['Every field', 'Values of the gallery', 'password', 4, 0]);
  assert.deepEqual(r.readOnly, ['Read <b>only</b>', null], 'texts are text');
  assert.deepEqual([r.section, r.slot, r.star, r.image, r.imageBorder], [['More'], ['slotted'], '*', 'No Image', '2px']);
  assert.equal(r.widths[0], r.formWidth, 'controls are full width');
  assert.ok(r.widths[1] < 100 && r.widths[2] < 100, `colour input and checkbox keep their size: ${r.widths}`);
  assert.deepEqual(await form.values(), INITIAL, 'type defaults, a hidden field and an unknown default key left out');
  assert.equal(await form.control('name').evaluate((el) => el.value), 'Ann');
  assert.equal(await form.control('level').evaluate((el) => el.value), 2);
});

test('form: the four events, validation on press and as you type, $when, the info tooltip, image events', async () => {
  await gallery.events();
  const name = form.control('name').locator('input');
  await name.fill('Al');
  await name.press('Tab');
  const typed = await form.events();
  assert.deepEqual(typed.map((e) => [e.type, e.detail.name, e.detail.value, e.detail.values.name]), [['form-input', 'name', 'Al', 'Al'], ['form-change', 'name', 'Al', 'Al']]);
  await page.locator('#form tsln-button >> text=Cancel').click();
  const [cancel] = await form.events();
  assert.deepEqual(Object.keys(cancel.detail), ['actionId', 'values']);
  assert.equal(cancel.detail.actionId, 'cancel');
  assert.deepEqual(await form.errors(), [], 'a button without validate shows no errors');
  // Typing before any failed validation shows nothing.
  await name.fill('A');
  assert.deepEqual(await form.errors(), []);
  await page.locator('#form tsln-button >> text=Save').click();
  const [save] = await form.events(['form-action']);
  assert.deepEqual([save.detail.actionId, save.detail.valid, save.detail.errors], ['save', false, { name: 'Must be at least 3 characters', count: 'This field is required', agree: 'Please agree' }]);
  assert.deepEqual(await form.errors(), ['Must be at least 3 characters', 'This field is required', 'Please agree']);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('form').shadowRoot.querySelector('.error')).color), await token('--destructive'));
  // Now errors follow typing at once; 0 is a number.
  await name.fill('Alex');
  assert.deepEqual(await form.errors(), ['This field is required', 'Please agree']);
  await form.control('count').locator('input').fill('0');
  assert.deepEqual(await form.errors(), ['Please agree']);
  await form.control('agree').locator('label').click();
  assert.deepEqual(await form.errors(), []);
  // $when: the field shows with its condition; hiding it drops its value.
  await form.control('blur').locator('label').click();
  await form.control('position.x').locator('input').fill('5');
  assert.deepEqual((await form.values()).position, { x: 5 });
  await form.control('blur').locator('label').click();
  assert.equal(await form.control('position.x').count(), 0);
  assert.equal('position' in await form.values(), false);
  await form.control('blur').locator('label').click();
  assert.equal(await form.control('position.x').locator('input').inputValue(), '', 'a field that shows again starts without a value');
  await form.control('blur').locator('label').click();
  // A select inside the form: its value-change becomes form-change.
  await gallery.events();
  await form.control('fruit').locator('[data-testid="select-button"]').click();
  await page.waitForFunction(() => document.getElementById('form').shadowRoot.querySelector('[data-field-name="fruit"]').shadowRoot.querySelector('tsln-popover[positioned]'));
  await form.control('fruit').locator('.option >> text=Pear').click();
  assert.deepEqual((await form.events()).map((e) => [e.type, e.detail.name, e.detail.value]), [['form-change', 'fruit', 'pear']]);
  await frame();
  assert.equal((await form.control('fruit').locator('.label').first().textContent()), 'Pear', 'the form passes the value back');
  // The info tooltip.
  const info = page.locator('#form .info').first();
  await info.hover();
  const tip = await page.evaluate(() => {
    const root = document.getElementById('form').shadowRoot;
    const t = root.querySelector('tsln-tooltip');
    const r = root.querySelector('.info').getBoundingClientRect();
    return { open: t.hasAttribute('open'), x: Number(t.getAttribute('x')), y: Number(t.getAttribute('y')), content: t.getAttribute('content'), want: [Math.round(r.left + r.width / 2), Math.round(r.top - 8)] };
  });
  assert.deepEqual([tip.open, tip.x, tip.y, tip.content], [true, ...tip.want, 'Shown in lists']);
  await page.mouse.move(5, 5);
  assert.equal(await page.evaluate(() => document.getElementById('form').shadowRoot.querySelector('tsln-tooltip').hasAttribute('open')), false);
  // Image fields report clicks and context-menu clicks; the page's menu is suppressed.
  await gallery.events();
  await page.locator('#form .image').click();
  await page.locator('#form .image').click({ button: 'right' });
  const image = await form.events(['form-field-event']);
  assert.deepEqual(image.map((e) => [e.detail.name, e.detail.event, e.detail.values.name]), [['picture', 'click', 'Alex'], ['picture', 'contextmenu', 'Alex']]);
  // add-option-click of the tag select reaches the page through two shadow roots.
  await form.control('labels').locator('[data-testid="tag-select-trigger"]').click();
  await page.waitForFunction(() => document.getElementById('form').shadowRoot.querySelector('[data-field-name="labels"]').shadowRoot.querySelector('tsln-popover[positioned]'));
  await page.evaluate(() => { globalThis.__gallery.events.length = 0; });
  await form.control('labels').locator('[data-testid="tag-select-add-option"]').click();
  const adds = await page.evaluate(() => globalThis.__gallery.events.splice(0).filter((e) => e.type.endsWith('add-option-click')));
  assert.deepEqual(adds.map((e) => [e.type, e.id ?? e.target]), [['add-option-click', 'form'], ['document:add-option-click', 'form']]);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('form').shadowRoot.querySelector('[data-field-name="labels"]').shadowRoot.querySelector('tsln-popover'));
  assert.equal((await form.events(['open-change', 'draft-value-change'])).length, 0, 'the tag select\'s own events stay inside the form');
});

test('form: methods, Enter, Shift, a textarea, composing, a broken rendering, reactive reset', async () => {
  const f = (fn, arg) => page.evaluate(([body, a]) => new Function('form', 'arg', body)(document.getElementById('form'), a), [fn, arg]);
  await f('form.reset()');
  await frame();
  assert.deepEqual(await form.values(), INITIAL);
  assert.deepEqual(await form.errors(), []);
  assert.equal(await form.control('name').locator('input').inputValue(), 'Ann', 'controls are refreshed');
  await f('form.setValues({ values: { name: "Set", "deep.note": "n", fruit: "pear", labels: [1], agree: true, nowhere: 1, "position.x": 9 } })');
  await frame();
  const shown = await page.evaluate(() => {
    const root = document.getElementById('form').shadowRoot;
    const c = (n) => root.querySelector(`[data-field-name="${n}"]`);
    return [c('name').value, c('deep.note').value, c('fruit').shadowRoot.querySelector('.label').textContent,
      [...c('labels').shadowRoot.querySelectorAll('#trigger tsln-tag')].map((t) => t.textContent.trim()), c('agree').checked];
  });
  assert.deepEqual(shown, ['Set', 'n', 'Pear', ['One'], true]);
  const after = await form.values();
  assert.equal('nowhere' in after, false, 'a value for no field is not stored');
  assert.equal('position' in after, false, 'nor one for a hidden field');
  await f('form.setValues({ name: "Flat" })');
  assert.equal((await form.values()).name, 'Flat', 'an object of values without the values key');
  const checked = await f('return form.validate()');
  assert.deepEqual(checked, { valid: false, errors: { count: 'This field is required' } });
  assert.deepEqual(await form.errors(), ['This field is required']);
  await gallery.events();
  // Enter in a text input presses the first validating button.
  await form.control('count').locator('input').fill('4');
  await form.control('name').locator('input').press('Enter');
  const enter = await form.events(['form-action']);
  assert.deepEqual(enter.map((e) => [e.detail.actionId, e.detail.valid]), [['save', true]]);
  // Shift with Enter, Enter in the textarea (a line break), Enter while composing: nothing sent.
  await form.control('name').locator('input').press('Shift+Enter');
  await form.control('notes').locator('textarea').fill('one');
  await form.control('notes').locator('textarea').press('Enter');
  await page.keyboard.type('two');
  assert.equal(await form.control('notes').locator('textarea').inputValue(), 'one\ntwo');
  const cdp = await page.context().newCDPSession(page);
  await form.control('name').locator('input').focus();
  await cdp.send('Input.imeSetComposition', { text: 'ka', selectionStart: 2, selectionEnd: 2 });
  await page.keyboard.press('Enter');
  await cdp.send('Input.insertText', { text: '' });
  await cdp.detach();
  assert.deepEqual((await form.events(['form-action'])).length, 0, 'Shift+Enter, a textarea and a composing Enter submit nothing');
  // A disabled form: Enter does nothing, controls and buttons are disabled.
  await f('form.disabled = true');
  await frame();
  await form.control('name').locator('input').press('Enter').catch(() => {});
  assert.equal((await form.events(['form-action'])).length, 0);
  assert.deepEqual(await page.evaluate(() => [...document.getElementById('form').shadowRoot.querySelectorAll('tsln-button, [data-field-name="name"]')].map((b) => b.hasAttribute('disabled'))), [true, true, true]);
  await f('form.disabled = false');
  // A definition whose rendering throws: logged, the last rendering and the typed values stay.
  const logged = [];
  const onConsole = (m) => { if (m.type() === 'error') logged.push(m.text()); };
  page.on('console', onConsole);
  await form.control('name').locator('input').fill('Kept');
  await f('window.__savedForm = form.form; form.form = { ...form.form, "$for x in xs": [1] }');
  await frame();
  page.off('console', onConsole);
  assert.ok(logged.some((t) => t.includes('could not be rendered')), logged.join('\n'));
  assert.equal(await form.control('name').locator('input').inputValue(), 'Kept');
  assert.equal((await form.values()).name, 'Kept');
  await f('form.form = window.__savedForm');
  await gallery.events();
});

test('a qmw- component of the editor\'s framework copy holds a form and a select through bindings, refs and getValues', async () => {
  await gallery.events();
  const host = (fn) => page.evaluate(fn);
  const inner = () => host(() => {
    const root = document.getElementById('qmw').shadowRoot;
    const f = root.querySelector('tsln-form');
    return {
      select: root.querySelector('#hostSelect').shadowRoot.querySelector('#button .label').textContent,
      title: f.shadowRoot.querySelector('[data-field-name="title"]').value,
      pick: f.shadowRoot.querySelector('[data-field-name="pick"]').shadowRoot.querySelector('#button .label').textContent,
      shown: root.querySelector('#hostShown').textContent,
      slotted: f.shadowRoot.querySelector('slot') === null,
    };
  });
  assert.deepEqual(await inner(), { select: 'Pear', title: 'From the page', pick: 'Pear', shown: '', slotted: true });
  await page.locator('#hostSelect [data-testid="select-button"]').click();
  await page.waitForFunction(() => document.getElementById('qmw').shadowRoot.querySelector('#hostSelect').shadowRoot.querySelector('tsln-popover[positioned]'));
  await page.locator('#hostSelect .option >> text=Box').click();
  await frame();
  await frame();
  const afterPick = await inner();
  assert.equal(afterPick.select, 'Box', 'the host stored the value and bound it back');
  const title = page.locator('#qmw tsln-form [data-field-name="title"] input');
  await title.fill('Typed');
  await title.press('Tab');
  await page.locator('#qmw tsln-form tsln-button >> text=OK').click();
  await frame();
  const logged = await page.evaluate(() => globalThis.__gallery.events.splice(0).filter((e) => e.type.startsWith('qmw:')));
  assert.deepEqual(logged.map((e) => e.type), ['qmw:form-change', 'qmw:form-action']);
  assert.deepEqual(logged[1].values, { title: 'Typed', pick: 'pear' }, 'getValues called through the ref');
  assert.equal(JSON.parse((await inner()).shown).title, 'Typed');
  // A new key starts again from the default values, which now hold the host's latest pick.
  await host(() => {
    const el = document.getElementById('qmw');
    el.store.setKey({ key: 'k2' });
    el.render();
  });
  await frame();
  await frame();
  const reset = await inner();
  assert.deepEqual([reset.title, reset.pick], ['From the page', 'Box']);
  assert.deepEqual(await page.evaluate(() => document.getElementById('qmw').shadowRoot.querySelector('tsln-form').getValues()), { title: 'From the page', pick: { kind: 'box', size: [1, 2] } });
  assert.deepEqual(errors, []);
});
// The global UI element, navigation and display elements of the library, in this same browser.
// One more gallery page under a fake clock, made when first asked for and shared by the timing cases.
let clockPage = null;
const clockErrors = [];
async function openClockPage() {
  if (clockPage) return clockPage;
  clockPage = await browser.newPage();
  clockPage.on('pageerror', (e) => clockErrors.push(String(e)));
  await clockPage.clock.install({ time: 0 });
  await clockPage.goto(pages.url('gallery'));
  await clockPage.waitForFunction(() => globalThis.__gallery?.ready === true);
  // From here on its time moves only when a test says so.
  await clockPage.clock.pauseAt(60_000);
  return clockPage;
}
const libraryContext = { page: () => page, browser: () => browser, url: () => pages.url('gallery'), errors, clockPage: openClockPage, clockErrors };
registerGlobalUICases(libraryContext);
registerNavigationCases(libraryContext);
registerCarouselCases(libraryContext);
