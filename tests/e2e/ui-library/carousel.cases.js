// Browser cases of tsln-carousel, registered into the library's one Chromium
// session: clamping and reflection, controls, arrow keys, mouse drags either
// side of the threshold, snapping off, restored slide styles, and the scroll
// animation's timing under a fake clock on a page of its own.
import { test } from 'node:test';
import assert from 'node:assert/strict';

/** @param {{ page: () => import('playwright-core').Page, clockPage: () => Promise<import('playwright-core').Page>, errors: string[], clockErrors: string[] }} ctx */
export function registerCarouselCases(ctx) {
  const events = () => ctx.page().evaluate(() => globalThis.__gallery.navEvents.splice(0).map(({ where, type, id, detail }) => ({ where, type, id, detail })));
  const frames = (n = 2) => ctx.page().evaluate((k) => new Promise((r) => {
    const step = (i) => (i === 0 ? r() : requestAnimationFrame(() => step(i - 1)));
    step(k);
  }), n);
  const state = (id) => ctx.page().evaluate((i) => {
    const c = document.getElementById(i);
    const r = c.shadowRoot;
    return {
      index: c.index, attr: c.getAttribute('index'), scroll: Math.round(r.querySelector('.viewport').scrollLeft),
      prev: [r.querySelector('.prev').hidden, r.querySelector('.prev').disabled], next: [r.querySelector('.next').hidden, r.querySelector('.next').disabled],
      pager: r.querySelector('.controls').hidden ? null : [...r.querySelectorAll('.dot')].map((d) => [d.getAttribute('aria-label'), d.title, d.getAttribute('part'), d.disabled]),
      active: [...c.children].filter((s) => s.dataset.tslnCarouselActive === 'true').map((s) => s.id),
    };
  }, id);
  const settle = (id) => ctx.page().waitForFunction((i) => {
    const c = document.getElementById(i);
    return !c.shadowRoot.querySelector('.viewport').style.scrollSnapType && !c.hasAttribute('dragging');
  }, id).then(() => frames(3));

  test('carousel: clamping, reflection, properties, controls and arrow keys', async () => {
    const page = ctx.page();
    await events();
    assert.deepEqual((({ index, attr, active }) => ({ index, attr, active }))(await state('car-high')), { index: 2, attr: '2', active: ['slide-2'] }, 'index 9 of three slides');
    const one = await state('car-one');
    assert.deepEqual([one.prev[0], one.next[0], one.pager], [true, true, null], 'one slide: no buttons, no pager');
    let s = await state('car');
    assert.deepEqual([s.index, s.prev, s.next], [0, [false, true], [false, false]]);
    assert.deepEqual(s.pager, [['Go to slide 1', 'Go to slide 1', 'pager-button pager-button-active', true], ['Go to slide 2', 'Go to slide 2', 'pager-button', false], ['Go to slide 3', 'Go to slide 3', 'pager-button', false]]);
    const props = await page.evaluate(() => {
      const c = document.getElementById('car-free');
      const cs = getComputedStyle(c);
      const out = { snapType: cs.getPropertyValue('--tsln-carousel-scroll-snap-type'), gap: cs.getPropertyValue('--tsln-carousel-gap'),
        slide: Math.round(document.getElementById('car-free').children[0].getBoundingClientRect().width), snap: c.snap,
        onSnap: getComputedStyle(document.getElementById('car')).getPropertyValue('--tsln-carousel-scroll-snap-type') };
      c.snap = 'false';
      out.afterFalse = c.getAttribute('snap');
      c.snap = 'off';
      out.afterOff = [c.getAttribute('snap'), c.snap];
      c.setAttribute('snap', 'off');
      const h = document.getElementById('car-high');
      h.index = 'abc';
      out.badIndex = h.getAttribute('index');
      return out;
    });
    assert.deepEqual(props, { snapType: 'none', gap: '10px', slide: 195, snap: false, onSnap: 'x mandatory', afterFalse: 'false', afterOff: ['true', true], badIndex: '0' });

    const click = async (selector) => {
      const h = await page.evaluateHandle((sel) => document.getElementById('car').shadowRoot.querySelector(sel), selector);
      await h.asElement().scrollIntoViewIfNeeded();
      await h.asElement().click();
    };
    await click('.next');
    await settle('car');
    s = await state('car');
    assert.deepEqual([s.index, s.attr, s.active, s.prev[1]], [1, '1', ['slide-1'], false], JSON.stringify(s));
    await click('.dot[data-index="2"]');
    await settle('car');
    s = await state('car');
    assert.deepEqual([s.index, s.next[1], s.pager[2][2]], [2, true, 'pager-button pager-button-active']);
    await page.evaluate(() => document.getElementById('car').shadowRoot.querySelector('.viewport').focus());
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await settle('car');
    assert.equal((await state('car')).index, 0, 'arrows move and stop at the first slide');
    await page.keyboard.press('ArrowRight');
    await settle('car');
    assert.equal((await state('car')).index, 1);
    const seen = (await events()).filter((e) => e.type === 'index-change');
    assert.deepEqual(seen.filter((e) => e.where === 'car').map((e) => e.detail.index), [1, 2, 1, 0, 1]);
    assert.deepEqual(seen.filter((e) => e.where === 'document' && e.id === 'car').map((e) => e.detail.index), [1, 2, 1, 0, 1], 'index-change bubbles');
    await page.evaluate(() => document.getElementById('car').setAttribute('index', '0'));
    await settle('car');
    assert.deepEqual((({ index, active }) => ({ index, active }))(await state('car')), { index: 0, active: ['slide-0'] });
    await events();
  });

  test('carousel: mouse drags either side of the threshold, the swallowed click, snapping off', async () => {
    const page = ctx.page();
    const centre = async (id) => {
      await page.evaluate((i) => document.getElementById(i).scrollIntoView({ block: 'center' }), id);
      return page.evaluate((i) => {
        const r = document.getElementById(i).shadowRoot.querySelector('.viewport').getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + 15 };
      }, id);
    };
    let at = await centre('car');
    await events();
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x - 5, at.y, { steps: 3 });
    await page.mouse.up();
    let seen = await events();
    assert.deepEqual(seen.filter((e) => e.type === 'slide-click').map((e) => e.id), ['slide-0'], 'a 5px move is a click');
    assert.equal((await state('car')).scroll, 0);

    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x + 3, at.y);
    await page.mouse.move(at.x - 7, at.y, { steps: 4 });
    const during = await page.evaluate(() => [document.getElementById('car').hasAttribute('dragging'), document.getElementById('car').shadowRoot.querySelector('.viewport').scrollLeft]);
    await page.mouse.up();
    seen = await events();
    assert.deepEqual(during, [true, 7], 'a 7px move drags and scrolls with the pointer');
    assert.deepEqual(seen.filter((e) => e.type === 'slide-click'), [], 'the click after a drag is swallowed');
    await settle('car');
    assert.deepEqual([(await state('car')).index, (await state('car')).scroll], [0, 0], 'snapped back to the nearest slide');
    await page.waitForTimeout(260);
    await page.mouse.click(at.x, at.y);
    assert.deepEqual((await events()).filter((e) => e.type === 'slide-click').map((e) => e.id), ['slide-0'], 'clicks pass again after 250ms');

    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x - 260, at.y, { steps: 8 });
    await page.mouse.up();
    await settle('car');
    assert.equal((await state('car')).index, 1, 'a long drag goes to the nearest slide');

    at = await centre('car-free');
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x - 130, at.y, { steps: 8 });
    await page.mouse.up();
    await frames(4);
    const free = await state('car-free');
    assert.deepEqual([free.scroll, free.index], [130, 1], 'snap off: left where released, the nearest slide current');
    await page.evaluate(() => { document.getElementById('car').setAttribute('index', '0'); });
    await settle('car');
    await events();
  });

  test('carousel: slide styles are saved and put back', async () => {
    const page = ctx.page();
    const r = await page.evaluate(async () => {
      const c = document.createElement('tsln-carousel');
      c.innerHTML = '<div id="own-a" style="width: 10px; color: red">a</div><div id="own-b" style="max-width: 5px !important">b</div><div id="own-c" hidden>c</div>';
      document.getElementById('gallery').append(c);
      await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
      const [a, b, hid] = c.children;
      const during = [a.style.width, a.style.scrollSnapStop, b.style.maxWidth, a.dataset.tslnCarouselActive, hid.getAttribute('style')];
      b.remove();
      c.append(b);
      b.hidden = true;
      c.append(document.createElement('span'));
      await new Promise((res) => requestAnimationFrame(res));
      const hiddenNow = [b.getAttribute('style')];
      c.remove();
      return { during, hiddenNow, after: [a.getAttribute('style'), a.dataset.tslnCarouselActive ?? null] };
    });
    assert.deepEqual(r.during, ['var(--tsln-carousel-slide-width)', 'always', 'none', 'true', null]);
    assert.deepEqual(r.hiddenNow, ['max-width: 5px !important;'], 'a slide that became hidden got its own styles back');
    assert.deepEqual(r.after, ['width: 10px; color: red;', null], 'disconnecting restores every slide');
  });

  test('carousel animation under a fake clock: duration and easing', async () => {
    const page = await ctx.clockPage();
    {
      await page.evaluate(() => document.getElementById('car').scrollIntoView());
      await page.clock.runFor(100);
      const target = await page.evaluate(() => {
        const c = document.getElementById('car');
        const v = c.shadowRoot.querySelector('.viewport');
        const slide = document.getElementById('slide-2').getBoundingClientRect();
        const to = Math.min(v.scrollWidth - v.clientWidth, slide.left - v.getBoundingClientRect().left + v.scrollLeft);
        c.setAttribute('index', '2');
        return to;
      });
      const duration = Math.min(720, Math.max(420, target * 0.35));
      const scroll = () => page.evaluate(() => document.getElementById('car').shadowRoot.querySelector('.viewport').scrollLeft);
      await page.clock.runFor(Math.round(duration / 4));
      const quarter = await scroll();
      await page.clock.runFor(Math.round(duration / 4));
      const half = await scroll();
      await page.clock.runFor(Math.round(duration / 2) + 40);
      const end = await scroll();
      // One frame of the fake clock is 16ms: compare with the easing at the frame's time.
      const ease = (t) => (t < 0.5 ? 2 * t * t : 1 - (-2 * t + 2) ** 2 / 2);
      const slack = target * (ease(0.25 + 16 / duration) - ease(0.25)) + 1;
      assert.ok(Math.abs(quarter - target * ease(0.25)) <= slack, `a quarter through: ${quarter} of ${target}`);
      assert.ok(Math.abs(half - target / 2) <= target * (ease(0.5 + 16 / duration) - 0.5) + 1, `half way: ${half} of ${target}`);
      assert.equal(Math.round(end), Math.round(target));
      assert.equal(await page.evaluate(() => document.getElementById('car').shadowRoot.querySelector('.viewport').style.scrollSnapType), '', 'snapping back on');
      assert.deepEqual(ctx.clockErrors, []);
    }
  });
}
