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
