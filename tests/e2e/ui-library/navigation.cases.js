// Browser cases of the navigation and display elements, registered into the
// library's one Chromium session: events with whether they bubble and cross
// shadow roots, sidebar modes, badges and tooltip, the outline following its
// scroll container, the table, accordion, cards at breakpoints, waveform
// pixels and the carousel (controls, keys, drags, snapping, restored styles
// and its animation under a fake clock).
import { test } from 'node:test';
import assert from 'node:assert/strict';

/**
 * @param {{ page: () => import('playwright-core').Page, errors: string[] }} ctx
 */
export function registerNavigationCases(ctx) {
  const events = () => ctx.page().evaluate(() => globalThis.__gallery.navEvents.splice(0).map(({ where, type, id, detail, defaultPrevented }) => ({
    where, type, id, defaultPrevented, detail: detail && JSON.parse(JSON.stringify(detail)),
  })));
  const frame = () => ctx.page().evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  /** Clicks a node found by a script run in an element's shadow root. */
  const clickIn = async (id, find, options) => {
    const handle = await ctx.page().evaluateHandle(([i, f]) => new Function('root', f)(document.getElementById(i).shadowRoot), [id, find]);
    await handle.asElement().scrollIntoViewIfNeeded();
    await handle.asElement().click(options);
  };

  test('breadcrumb: shortening, links and boxes, refused addresses, text labels, item-click details', async () => {
    const page = ctx.page();
    await events();
    const view = await page.evaluate(() => {
      const root = (id) => document.getElementById(id).shadowRoot;
      const entries = (id) => [...root(id).getElementById('trail').children].filter((n) => n.localName !== 'tsln-svg')
        .map((n) => [n.localName, n.textContent, n.getAttribute('href'), n.querySelector('tsln-text')?.getAttribute('c') ?? n.getAttribute('c')]);
      return { bc: entries('bc'), short: entries('bc-short').map((e) => e[1]), seps: root('bc-short').querySelectorAll('tsln-svg[svg="breadcrumb-arrow"]').length };
    });
    assert.deepEqual(view.bc, [
      ['tsln-view', 'Home', null, 'mu-fg'], ['a', '<b>Project</b>', '#project', 'mu-fg'], ['tsln-view', 'Scenes', null, 'mu-fg'],
      ['tsln-text', 'Off', null, 'mu-fg'], ['tsln-text', 'Bad', null, 'mu-fg'], ['tsln-text', 'Here', null, 'fg'],
    ]);
    assert.deepEqual([view.short, view.seps], [['L0', '...', 'L4', 'L5'], 3]);
    await clickIn('bc', "return root.getElementById('entry0')");
    await clickIn('bc', "return root.getElementById('entry1').querySelector('tsln-text')");
    await clickIn('bc', "return root.getElementById('entry2')");
    await clickIn('bc', "return [...root.querySelectorAll('tsln-text')].find((t) => t.textContent === 'Here')");
    const seen = await events();
    const clicks = seen.filter((e) => e.type === 'item-click');
    assert.deepEqual(clicks.map((e) => [e.where, e.detail.id, e.detail.index, e.detail.path, e.detail.href, e.detail.trigger]), [
      ['bc', 'home', 0, '/', undefined, 'click'], ['bc', 'project', 1, undefined, '#project', 'click'], ['bc', 'scenes', 2, undefined, undefined, 'click'],
    ], 'item-click reaches only the element itself');
    assert.equal(clicks[0].detail.item.label, 'Home');
    assert.deepEqual(seen.filter((e) => e.type === 'link-click').map((e) => [e.id, e.defaultPrevented]), [['#project', false]], 'a link item is still followed');
  });

  test('tabs and navbar: selection look, item-click and start-click stay on the element', async () => {
    const page = ctx.page();
    await events();
    const tabs = await page.evaluate(() => [...document.getElementById('tabs').shadowRoot.querySelectorAll('[data-testid]')]
      .map((t) => [t.dataset.testid, t.getAttribute('bgc'), t.getAttribute('bc'), t.querySelector('tsln-text').getAttribute('c'), t.textContent]));
    assert.deepEqual(tabs, [['tab-a', '', 'tr', 'mu-fg', 'A'], ['tab-b', 'ac', 'bo', 'fg', 'B'], ['tab-c', '', 'tr', 'mu-fg', '<i>C</i>']]);
    await clickIn('tabs', "return root.querySelector('[data-testid=tab-c]')");
    await clickIn('navbar', "return root.getElementById('startClick')");
    await clickIn('navbar-link', "return root.getElementById('startLink').firstElementChild");
    const seen = (await events()).filter((e) => e.type !== 'click' && e.type !== 'link-click');
    assert.deepEqual(seen.map((e) => [e.where, e.type, e.detail]), [['tabs', 'item-click', { id: 'c' }], ['navbar', 'start-click', { path: '/home' }]]);
    const nav = await page.evaluate(() => {
      const r = document.getElementById('navbar').shadowRoot;
      const bar = r.getElementById('bar').getBoundingClientRect();
      return { h: bar.height, img: !!r.querySelector('tsln-image'), link: document.getElementById('navbar-link').shadowRoot.getElementById('startLink').getAttribute('href'),
        slot: document.getElementById('navbar-right').assignedSlot?.name };
    });
    assert.deepEqual(nav, { h: 48, img: true, link: 'https://example.org/', slot: 'right' });
    await page.evaluate(() => { document.getElementById('tabs').selectedTab = 'zzz'; });
    await frame();
    assert.deepEqual(await page.evaluate(() => [...document.getElementById('tabs').shadowRoot.querySelectorAll('[data-testid]')].map((t) => t.getAttribute('bgc'))), ['', '', '']);
  });

  test('sidebar: modes, badges, parsed items, events across shadow roots, the tooltip', async () => {
    const page = ctx.page();
    await events();
    const measure = await page.evaluate(() => {
      const full = document.getElementById('nav-shadow-host').shadowRoot.getElementById('sb-full');
      const pick = (el) => {
        const r = el.shadowRoot;
        const items = [...r.querySelectorAll('[data-item-id]')];
        return {
          width: Math.round(r.getElementById('sidebar').getBoundingClientRect().width),
          items: items.map((i) => {
            const b = i.getBoundingClientRect();
            const badge = i.querySelector('.badge');
            const round = badge && parseFloat(getComputedStyle(badge).borderTopLeftRadius) >= badge.getBoundingClientRect().width / 2;
            return [i.dataset.itemId, Math.round(b.width), Math.round(b.height), i.getAttribute('bgc'), badge ? [badge.textContent, Math.round(badge.getBoundingClientRect().width), round] : i.textContent.trim()];
          }),
          group: r.querySelector('tsln-text[s="xs"]')?.textContent ?? null,
        };
      };
      return { full: pick(full), compact: pick(document.getElementById('sb-compact')), encoded: pick(document.getElementById('sb-encoded')), bad: pick(document.getElementById('sb-bad')) };
    });
    assert.equal(measure.full.width, 272);
    assert.deepEqual(measure.full.items.map((i) => [i[0], i[2], i[3], i[4]]), [['/scenes', 40, 'bg', 'Scenes'], ['/assets', 40, 'ac', 'assets'], ['#images', 40, 'bg', 'images'], ['old', 40, 'bg', 'Old title']]);
    assert.equal(measure.full.group, 'Group');
    assert.equal(measure.compact.width, 64);
    assert.deepEqual(measure.compact.items, [
      ['/scenes', 48, 48, 'ac', ''], ['/assets', 48, 48, 'bg', ['A', 28, true]], ['#images', 48, 48, 'bg', ['I', 28, true]], ['old', 48, 48, 'bg', ['O', 28, true]],
    ], 'grandchildren are not shown; letters in 28px round badges');
    assert.equal(measure.compact.group, null, 'no group labels in compact modes');
    assert.deepEqual(measure.encoded.items.map((i) => [i[0], i[1], i[2]]), [['enc', 40, 40], ['z', 40, 40]]);
    assert.deepEqual(measure.bad.items, [], 'a malformed escape gives an empty list');

    await clickIn('nav-shadow-host', "return root.getElementById('sb-full').shadowRoot.querySelector('[data-item-id=\"#images\"]')");
    await clickIn('nav-shadow-host', "return root.getElementById('sb-full').shadowRoot.getElementById('headerLabel')");
    await clickIn('sb-compact', "return root.getElementById('headerImage').shadowRoot.querySelector('img')");
    await clickIn('sb-compact', "return root.getElementById('headerRow')", { position: { x: 2, y: 2 } });
    const seen = (await events()).filter((e) => e.type !== 'click' && e.type !== 'link-click');
    assert.deepEqual(seen.map((e) => [e.where, e.type, e.detail.path ?? e.detail.item.id]), [
      ['wrapper', 'item-click', '#images'], ['document', 'item-click', '#images'],
      ['wrapper', 'header-click', '/label'], ['document', 'header-click', '/label'],
      ['sb-compact', 'header-click', '/logo'], ['document', 'header-click', '/logo'],
      ['sb-compact', 'header-click', '/start'], ['document', 'header-click', '/start'],
    ]);

    // Tooltips: at the item's right edge, vertically centred, only in compact modes with tooltips on.
    const item = await page.evaluateHandle(() => document.getElementById('sb-compact').shadowRoot.querySelector('[data-item-id="/scenes"]'));
    await item.asElement().scrollIntoViewIfNeeded();
    await item.asElement().hover();
    await page.waitForFunction(() => document.getElementById('sb-compact').shadowRoot.getElementById('tooltip').shadowRoot.querySelector('tsln-popover')?.hasAttribute('positioned'));
    const tip = await page.evaluate(() => {
      const r = document.getElementById('sb-compact').shadowRoot;
      const t = r.getElementById('tooltip');
      const box = r.querySelector('[data-item-id="/scenes"]').getBoundingClientRect();
      return { content: t.getAttribute('content'), place: t.getAttribute('place'), s: t.getAttribute('s'), x: Number(t.getAttribute('x')), y: Number(t.getAttribute('y')), right: box.right, mid: box.top + box.height / 2 };
    });
    assert.deepEqual(tip, { content: 'All scenes', place: 'r', s: 'md', x: tip.right, y: tip.mid, right: tip.right, mid: tip.mid });
    await page.mouse.move(900, 5);
    await frame();
    assert.equal(await page.evaluate(() => document.getElementById('sb-compact').shadowRoot.getElementById('tooltip').hasAttribute('open')), false);
    const fullItem = await page.evaluateHandle(() => document.getElementById('nav-shadow-host').shadowRoot.getElementById('sb-full').shadowRoot.querySelector('[data-item-id="/scenes"]'));
    await fullItem.asElement().hover();
    await frame();
    assert.equal(await page.evaluate(() => document.getElementById('nav-shadow-host').shadowRoot.getElementById('sb-full').shadowRoot.getElementById('tooltip').hasAttribute('open')), false, 'no tooltip in full mode');
  });

  test('page outline follows its scroll container; a missing target lists nothing', async () => {
    const page = ctx.page();
    const state = () => page.evaluate(() => {
      const r = document.getElementById('outline').shadowRoot;
      return [...r.querySelectorAll('[data-outline-id]')].filter((e) => e.dataset.active === 'true').map((e) => e.dataset.outlineId);
    });
    const scrollTo = async (id) => {
      await page.evaluate((i) => {
        const c = document.getElementById('doc-scroll');
        c.scrollTop = i === null ? 0 : document.getElementById(i).offsetTop - c.offsetTop - 20;
      }, id);
      await frame();
    };
    await page.evaluate(() => document.getElementById('doc-scroll').scrollIntoView());
    await scrollTo(null);
    const list = await page.evaluate(() => [...document.getElementById('outline').shadowRoot.querySelectorAll('a')].map((a) => [a.getAttribute('href'), a.textContent, a.querySelector('tsln-view[h="1"]').getAttribute('w')]));
    assert.deepEqual(list, [['#o-intro', 'Intro', '0'], ['#o-setup', 'Setup', '12'], ['#o-deep', 'Deep', '24'], ['#o-use', 'Use', '12'], ['#o-note', 'Note', '24']]);
    assert.deepEqual(await state(), ['o-intro']);
    await scrollTo('o-deep');
    assert.deepEqual(await state(), ['o-intro', 'o-setup', 'o-deep'], 'the current heading and its ancestors');
    await scrollTo('o-note');
    assert.deepEqual(await state(), ['o-intro', 'o-use', 'o-note']);
    await page.evaluate(() => { document.getElementById('o-use').textContent = 'Usage'; });
    await frame();
    assert.equal(await page.evaluate(() => document.getElementById('outline').shadowRoot.querySelector('a[href="#o-use"]').textContent), 'Usage', 'rescanned after a change');
    // Scrolled so that the first heading is below the offset: it is current.
    await page.evaluate(() => { document.getElementById('o-intro').style.marginTop = '120px'; document.getElementById('doc-scroll').scrollTop = 0; });
    await frame();
    await page.evaluate(() => document.getElementById('doc-scroll').dispatchEvent(new Event('scroll')));
    await frame();
    assert.deepEqual(await state(), ['o-intro']);
    await page.evaluate(() => { document.getElementById('o-intro').style.marginTop = ''; });
    assert.equal(await page.evaluate(() => document.getElementById('outline-missing').shadowRoot.querySelectorAll('a').length), 0);
  });

  test('table, accordion and cards', async () => {
    const page = ctx.page();
    await events();
    const cells = await page.evaluate(() => [...document.getElementById('table').shadowRoot.querySelectorAll('tbody tr')].map((r) => [...r.children].map((c) => c.textContent)));
    assert.deepEqual(cells, [['<b>one</b>', '5', ''], ['two', '', ''], ['three', '0', '']]);
    for (let i = 0; i < 3; i++) await clickIn('table', "return root.getElementById('header1')");
    await clickIn('table', "return root.getElementById('header0')");
    await clickIn('table', "return root.getElementById('row1')");
    const seen = (await events()).filter((e) => e.type !== 'click' && e.type !== 'link-click');
    assert.deepEqual(seen.map((e) => [e.where, e.type, e.detail]), [
      ['table', 'header-click', { column: 'a.b', direction: 'asc', sortInfo: { column: 'a.b', direction: 'asc' } }],
      ['table', 'header-click', { column: 'a.b', direction: 'desc', sortInfo: { column: 'a.b', direction: 'desc' } }],
      ['table', 'header-click', { column: 'a.b', direction: null, sortInfo: null }],
      ['table', 'header-click', { column: 'name', direction: 'asc', sortInfo: { column: 'name', direction: 'asc' } }],
      ['table', 'row-click', { rowIndex: 1, rowData: { name: 'two' } }],
    ]);
    const look = await page.evaluate(() => {
      const r = document.getElementById('table').shadowRoot;
      const th = getComputedStyle(r.querySelector('th'));
      return { sticky: th.position, pad: th.padding, weight: th.fontWeight, empty: document.getElementById('table-empty').shadowRoot.textContent.trim() };
    });
    assert.deepEqual(look, { sticky: 'sticky', pad: '12px', weight: '500', empty: 'No data available' });

    const acc = () => page.evaluate(() => {
      const r = document.getElementById('acc').shadowRoot;
      return [r.getElementById('chevron').getAttribute('svg'), getComputedStyle(r.getElementById('region')).gridTemplateRows];
    });
    assert.deepEqual(await acc(), ['chevronDown', '0px']);
    await clickIn('acc', "return root.getElementById('header')");
    await page.waitForTimeout(300);
    const open = await acc();
    assert.equal(open[0], 'chevronUp');
    assert.ok(parseFloat(open[1]) > 20, `content row grown: ${open[1]}`);
    await clickIn('acc', "return root.getElementById('header')");
    assert.equal((await acc())[0], 'chevronDown');

    const cards = async (width) => {
      await page.setViewportSize({ width, height: 800 });
      await frame();
      return page.evaluate(() => ['card-sm', 'card-md', 'card-lg', 'card-odd'].map((id) => {
        const r = document.getElementById(id).shadowRoot;
        const cs = getComputedStyle(r.getElementById('card'));
        return [cs.paddingTop, cs.rowGap, r.getElementById('cardHead')?.getAttribute('s') ?? null];
      }));
    };
    const px = await page.evaluate(() => Object.fromEntries(['sm', 'md', 'lg', 'xl'].map((k) => [k, getComputedStyle(document.body).getPropertyValue(`--spacing-${k}`).trim()])));
    const at = (...codes) => codes.map((c) => px[c]);
    const pick = (rows) => rows.map((r) => [r[0], r[1]]);
    assert.deepEqual(pick(await cards(1280)), [at('md', 'md'), at('lg', 'lg'), at('xl', 'lg'), at('lg', 'lg')]);
    assert.deepEqual(pick(await cards(1000)), [at('md', 'md'), at('lg', 'lg'), at('lg', 'lg'), at('lg', 'lg')]);
    assert.deepEqual(pick(await cards(700)), [at('md', 'md'), at('md', 'md'), at('md', 'md'), at('md', 'md')]);
    assert.deepEqual(pick(await cards(600)), [at('sm', 'sm'), at('md', 'md'), at('md', 'md'), at('md', 'md')]);
    await page.setViewportSize({ width: 1280, height: 800 });
    assert.deepEqual((await cards(1280)).map((r) => r[2]), ['lg', 'h4', 'h3', null]);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('card-sm')).display), 'block');
  });

  test('waveform pixels read back from the canvas', async () => {
    const page = ctx.page();
    const pixels = (points) => page.evaluate((pts) => {
      const c = document.getElementById('wave').shadowRoot.getElementById('canvas');
      const ctx2 = c.getContext('2d');
      return { size: [c.width, c.height], px: pts.map(([x, y]) => [...ctx2.getImageData(x, y, 1, 1).data.slice(0, 3)]) };
    }, points);
    // 4 amplitudes on 250×100: slots of 62.5px, bars 50px wide; amplitude 255 is 85px high around y = 50.
    const r = await pixels([[25, 50], [25, 9], [25, 5], [80, 20], [55, 20], [90, 50], [150, 40], [150, 25]]);
    assert.deepEqual(r.size, [250, 100]);
    const [mid, nearTop, above, emptySlot, between, line, third, thirdAbove] = r.px;
    const near = (a, b, tol = 12) => a.every((v, i) => Math.abs(v - b[i]) <= tol);
    assert.ok(near(mid, [0xa1, 0xa1, 0xa1], 16), `bar middle ${mid}`);
    // The gradient runs over the canvas height: #404040 at the top, #A1A1A1 in the middle.
    const at9 = 0x40 + ((0xa1 - 0x40) * 9) / 50;
    assert.ok(near(nearTop, [at9, at9, at9], 6), `bar top ${nearTop}`);
    assert.deepEqual([above, emptySlot, between], [[0x1a, 0x1a, 0x1a], [0x1a, 0x1a, 0x1a], [0x1a, 0x1a, 0x1a]]);
    assert.ok(line[0] > 0x1a && line[0] < 0x40, `middle line ${line}`);
    assert.ok(third[0] > 0x60 && near(thirdAbove, [0x1a, 0x1a, 0x1a]), 'amplitude 128 is half as high');
    const logs = [];
    const onLog = (m) => logs.push(m.text());
    page.on('console', onLog);
    await page.evaluate(() => { document.getElementById('wave').waveformData = { amplitudes: Array(1000).fill(255) }; });
    await frame();
    const thin = await page.evaluate(() => {
      const c = document.getElementById('wave').shadowRoot.getElementById('canvas');
      const row = c.getContext('2d').getImageData(0, 50, 250, 1).data;
      let lit = 0;
      for (let i = 0; i < 250; i++) if (row[i * 4] > 0x30) lit += 1;
      return lit;
    });
    assert.equal(thin, 250, '1,000 amplitudes on 250px: 1px bars in every column');
    await page.evaluate(() => { document.getElementById('wave').waveformData = undefined; });
    await frame();
    page.off('console', onLog);
    assert.ok(logs.includes('waveform handleOnUpdate: no waveformData provided'));
    assert.equal(await page.evaluate(() => document.getElementById('wave-loading').shadowRoot.textContent.trim()), '...');
    await page.evaluate(() => { document.getElementById('wave').waveformData = { amplitudes: [255, 0, 128, 64] }; });
  });
}
