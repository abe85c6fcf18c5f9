// Component framework in headless Chromium: small fixture components built by
// the same esbuild set-up as the front end (YAML views included).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './lib/browser.js';
import { buildFixturePages } from './lib/fixtures.js';

let browser;
let pages;

before(async () => {
  pages = await buildFixturePages({ framework: 'tests/e2e/fixtures/framework/page.js' });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await pages?.close();
});

/** A fresh page with the fixtures loaded; `clock` installs the fake clock first. */
async function openPage({ clock = false, define = true } = {}) {
  const page = await browser.newPage();
  if (clock) await page.clock.install({ time: 0 });
  await page.goto(pages.url('framework'));
  await page.waitForFunction(() => window.__ready === true);
  if (define) await page.evaluate(() => { window.__fx.defineCounter(); window.__fx.defineAll(); });
  // From here on time moves only when a test says so.
  if (clock) await page.clock.pauseAt(10_000);
  return page;
}

test('render, handler, store and render again; props from attributes', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(async () => {
      const el = document.createElement('fx-counter');
      el.setAttribute('file-id', 'a');
      el.setAttribute('label', 'Hello');
      document.body.append(el);
      const text = (s) => window.__fx.shadowText(el, s);
      const first = [text('#label'), text('#count'), text('#fileId')];
      el.shadowRoot.querySelector('#inc').click();
      el.shadowRoot.querySelector('#inc').click();
      const afterClicks = text('#count');
      el.shadowRoot.querySelector('#add').click();
      const afterAction = [text('#count'), el.store.getState().lastAction];
      const viaMethod = (el.bump({ n: 1 }), text('#count'));
      const sheets = el.shadowRoot.adoptedStyleSheets.map((s) => s.cssRules[0].cssText);
      return {
        first, afterClicks, afterAction, viaMethod, sheets,
        hostColor: getComputedStyle(el.shadowRoot.querySelector('#label')).color,
        hostDisplay: el.style.display,
        targetMarked: el.shadowRoot.firstElementChild.hasAttribute('data-tsln-render-target'),
        selectorArgs: el.store.selectCount(3),
        log: window.__log,
        keys: Object.keys(el.props),
        hasLabel: 'label' in el.props,
        undeclared: [el.props.other, 'other' in el.props],
        depsRenderIsOwn: el.deps.render === el.render,
      };
    });
    assert.deepStrictEqual(r.first, ['Hello', '0', 'a']);
    assert.equal(r.afterClicks, '2');
    assert.deepStrictEqual(r.afterAction, ['7', 'addAmount']);
    assert.equal(r.viaMethod, '8');
    assert.equal(r.selectorArgs, 24);
    assert.equal(r.sheets.length, 2);
    assert.match(r.sheets[0], /^a, a:link, a:visited, a:hover, a:active \{ display: contents;/);
    assert.equal(r.hostColor, 'rgb(1, 2, 3)');
    assert.equal(r.hostDisplay, 'contents');
    assert.ok(r.targetMarked);
    assert.deepStrictEqual(r.keys, ['fileId', 'label']);
    assert.ok(r.hasLabel);
    assert.deepStrictEqual(r.undeclared, [undefined, false]);
    assert.ok(r.depsRenderIsOwn, 'a service cannot shadow the framework keys');
    assert.deepStrictEqual(r.log, [['beforeMount', 'Hello'], ['afterMount', '+1'], ['inc', 'click'], ['inc', 'click'], ['inc', 'method']]);
  } finally {
    await page.close();
  }
});

test('read-only props, store payload rule and schema errors', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(() => {
      const el = document.createElement('fx-counter');
      document.body.append(el);
      const err = (fn) => { try { fn(); return null; } catch (e) { return e.message; } };
      const { createComponent, bindStore } = window.__fx;
      const store = bindStore({ setX: ({ state }, p) => { state.x = p.x; } });
      return {
        assign: err(() => { el.props.label = 'x'; }),
        define: err(() => Object.defineProperty(el.props, 'label', { value: 1 })),
        del: err(() => { delete el.props.label; }),
        nullPayload: err(() => el.store.increment(null)),
        arrayPayload: err(() => el.store.increment([])),
        noPayload: (store.setX(), Object.keys(store.getState())),
        frozen: (el.store.increment({}), Object.isFrozen(el.store.getState())),
        methodPayload: err(() => el.bump(null)),
        methodNamedRender: (() => {
          customElements.define('fx-render-method', createComponent({ schema: { componentName: 'fx-render-method' }, view: { template: { type: 9, items: [] } }, methods: { render() {} } }));
          // A constructor that throws is reported, and the element stays un-upgraded.
          const el2 = document.createElement('fx-render-method');
          return [window.__errors.find((m) => m.includes('[Methods]')), el2 instanceof customElements.get('fx-render-method')];
        })(),
        missingMethod: err(() => createComponent({ schema: { componentName: 'x-a', methods: { properties: { go: {} } } }, view: {} })),
        noView: err(() => createComponent({ schema: { componentName: 'x-a' } })),
        noSchema: err(() => createComponent({ view: {} })),
      };
    });
    assert.equal(r.assign, 'Cannot assign to read-only proxy');
    assert.equal(r.define, 'Cannot define properties on read-only proxy');
    assert.equal(r.del, 'Cannot delete properties from read-only proxy');
    assert.equal(r.nullPayload, "[Store] Action 'increment' expects payload to be an object.");
    assert.equal(r.arrayPayload, "[Store] Action 'increment' expects payload to be an object.");
    assert.deepStrictEqual(r.noPayload, ['x']);
    assert.ok(r.frozen);
    assert.equal(r.methodPayload, "[Methods] Method 'bump' expects payload to be an object.");
    assert.match(r.methodNamedRender[0], /\[Methods\] Cannot define method 'render' because it already exists on the component instance\./);
    assert.equal(r.methodNamedRender[1], false);
    assert.equal(r.missingMethod, "method 'go' is declared in schema but missing in .methods exports.");
    assert.equal(r.noView, 'view is not defined');
    assert.equal(r.noSchema, 'schema is required. Define component metadata in .schema.');
  } finally {
    await page.close();
  }
});

test('values set before the element was defined are picked up', async () => {
  const page = await openPage({ define: false });
  try {
    const r = await page.evaluate(async () => {
      const el = document.createElement('fx-counter');
      el.label = 'early';
      document.body.append(el);
      window.__fx.defineCounter();
      return {
        text: window.__fx.shadowText(el, '#label'),
        own: Object.getOwnPropertyDescriptor(el, 'label').get !== undefined,
      };
    });
    assert.deepStrictEqual(r, { text: 'early', own: true });
  } finally {
    await page.close();
  }
});

test('prop changes: handleOnUpdate, or one render per change on the next frame', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(async () => {
      const { frames } = window.__fx;
      const u = document.createElement('fx-updates');
      document.body.append(u);
      window.__log.length = 0;
      u.value = { a: 1 };
      const same = u.value;
      u.value = same; // identical: nothing
      u.value = { a: 1 }; // equal but new: an update
      u.setAttribute('item-count', '');
      u.removeAttribute('item-count');
      const updates = window.__log.map((e) => [e[1], e[2], e[3]]);
      const text = window.__fx.shadowText(u, '#v');

      const a = document.createElement('fx-auto');
      a.setAttribute('value', 'attr');
      document.body.append(a);
      window.__log.length = 0;
      a.value = 'one';
      a.value = 'two';
      const beforeFrame = window.__fx.shadowText(a, '#v');
      await frames(2);
      const renders = window.__log.filter((e) => e[0] === 'viewData').map((e) => e[1]);
      a.value = undefined; // falls back to the attribute
      await frames(2);
      return { updates, text, beforeFrame, renders, afterUndefined: window.__fx.shadowText(a, '#v') };
    });
    assert.deepStrictEqual(r.updates, [
      ['value', { value: undefined }, { value: { a: 1 } }],
      ['value', { value: { a: 1 } }, { value: { a: 1 } }],
      ['itemCount', { value: { a: 1 } }, { value: { a: 1 }, itemCount: true }],
      ['itemCount', { value: { a: 1 }, itemCount: true }, { value: { a: 1 } }],
    ]);
    assert.equal(r.text, '{"a":1}');
    assert.equal(r.beforeFrame, 'attr');
    assert.deepStrictEqual(r.renders, ['two', 'two'], 'two changes in one frame give two full renders');
    assert.equal(r.afterUndefined, 'attr');
  } finally {
    await page.close();
  }
});

test('reconnecting mounts again; disconnect runs the clean-up', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(() => {
      const el = document.createElement('fx-counter');
      document.body.append(el);
      el.shadowRoot.querySelector('#inc').click();
      const firstHandlers = el.transformedHandlers;
      el.remove();
      const afterRemove = window.__log.map((e) => e[0]);
      document.body.append(el);
      el.shadowRoot.querySelector('#inc').click();
      return {
        afterRemove,
        log: window.__log.map((e) => e[0]),
        count: window.__fx.shadowText(el, '#count'),
        freshHandlers: firstHandlers !== el.transformedHandlers,
        sameTarget: el.shadowRoot.children.length,
      };
    });
    assert.deepStrictEqual(r.afterRemove, ['beforeMount', 'afterMount', 'inc', 'cleanup']);
    assert.deepStrictEqual(r.log, ['beforeMount', 'afterMount', 'inc', 'cleanup', 'beforeMount', 'afterMount', 'inc']);
    assert.equal(r.count, '2');
    assert.ok(r.freshHandlers);
    assert.equal(r.sameTarget, 1);
  } finally {
    await page.close();
  }
});

test('debounce, throttle and cancelling on disconnect (fake clock)', async () => {
  const page = await openPage({ clock: true });
  try {
    await page.evaluate(() => {
      const el = document.createElement('fx-debounce');
      el.id = 'deb';
      document.body.append(el);
      const input = el.shadowRoot.querySelector('#field');
      for (const v of ['a', 'ab', 'abc']) {
        input.value = v;
        input.dispatchEvent(new Event('input'));
      }
    });
    await page.clock.runFor(199);
    assert.deepStrictEqual(await page.evaluate(() => window.__log), []);
    await page.clock.runFor(2);
    assert.deepStrictEqual(await page.evaluate(() => window.__log), [['debounced', 'input', 'abc']]);

    await page.evaluate(() => {
      const thr = document.querySelector('#deb').shadowRoot.querySelector('#thr');
      for (let n = 1; n <= 3; n++) thr.dispatchEvent(new CustomEvent('click', { detail: n }));
    });
    await page.clock.runFor(100);
    await page.evaluate(() => document.querySelector('#deb').shadowRoot.querySelector('#thr').dispatchEvent(new CustomEvent('click', { detail: 4 })));
    assert.deepStrictEqual((await page.evaluate(() => window.__log)).slice(1), [['throttled', 1], ['throttled', 4]]);

    // A pending debounced call is dropped when the element leaves the page.
    await page.evaluate(() => {
      window.__log.length = 0;
      const el = document.querySelector('#deb');
      const input = el.shadowRoot.querySelector('#field');
      input.value = 'late';
      input.dispatchEvent(new Event('input'));
      el.remove();
    });
    await page.clock.runFor(1000);
    assert.deepStrictEqual(await page.evaluate(() => window.__log), []);
    const warnings = await page.evaluate(() => window.__warnings);
    assert.ok(warnings.includes("[Runtime] Handler 'handleMissing' for global ref 'window' is referenced but not found in available handlers."));
  } finally {
    await page.close();
  }
});

test('ref winners: id before class, exact before wildcard, longer prefix; once per element', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(() => {
      const el = document.createElement('fx-refs');
      document.body.append(el);
      const root = el.shadowRoot;
      for (const sel of ['#itemA', '#itemSpecial', 'li:not([id])', '#other', '#otherTwo', '#onceA', '#onceA', '#onceB']) root.querySelector(sel).click();
      el.render(); // fresh listener functions keep the once state
      root.querySelector('#onceB').click();
      return { hits: window.__log.map((e) => e.slice(1)), refIds: Object.keys(el.refIds).sort() };
    });
    assert.deepStrictEqual(r.hits, [
      ['item*', 'itemA', null],
      ['itemSpecial', 'itemSpecial', null],
      ['.item', 'NoId', null],
      ['.item', 'other', null],
      ['.row*', 'otherTwo', null],
      ['.tap', 'onceA', 'onceA'],
      ['.tap', 'onceB', 'onceB'],
    ]);
    assert.deepStrictEqual(r.refIds, ['.item', 'itemA', 'itemSpecial', 'onceA', 'onceB', 'other', 'otherTwo']);
  } finally {
    await page.close();
  }
});

test('list rows kept across renders: each click reaches its handler once, refs and text follow the state', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(() => {
      const el = document.createElement('fx-list');
      document.body.append(el);
      const root = el.shadowRoot;
      const click = (id) => root.querySelector(`#${id}`).click();
      const rows = () => [...root.querySelectorAll('li')].map((li) => [li.id, li.dataset.i, li.textContent]);
      const seen = [];
      click('row2');
      const kept = root.querySelector('#row2');
      el.store.change({ at: 0, label: 'A' });
      el.render();
      seen.push(rows());
      click('row2');
      click('row1');
      el.store.reverse();
      el.render();
      el.render();
      seen.push(rows());
      click('row3');
      click('row2');
      // A row kept over several renders, then changed: its new listener replaces the old one.
      el.store.change({ at: 1, label: 'B' });
      el.render();
      click('row2');
      // And once it no longer matches the ref, clicks reach nothing.
      el.store.change({ at: 1, kind: 'none' });
      el.render();
      click('row2');
      return {
        seen, picks: window.__log.filter((e) => e[0] === 'pick').map((e) => e[1]),
        sameElement: kept === root.querySelector('#row2'),
        refIds: Object.entries(el.refIds).map(([k, v]) => [k, v === root.querySelector(`#${k}`)]).sort(),
      };
    });
    assert.deepStrictEqual(r.seen, [
      [['row1', '0', 'A'], ['row2', '1', 'b'], ['row3', '2', 'c']],
      [['row3', '0', 'c'], ['row2', '1', 'b'], ['row1', '2', 'A']],
    ]);
    assert.deepStrictEqual(r.picks, ['row2', 'row2', 'row1', 'row3', 'row2', 'row2']);
    assert.ok(r.sameElement);
    assert.deepStrictEqual(r.refIds, [['row1', true], ['row3', true]]);
  } finally {
    await page.close();
  }
});

test('handleBeforeMount returning a promise is refused', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(() => {
      const el = document.createElement('fx-async-mount');
      document.body.append(el);
      return { errors: window.__errors, rendered: el.shadowRoot?.textContent ?? '' };
    });
    assert.ok(r.errors.some((m) => m.includes('handleBeforeMount must be synchronous and cannot return a Promise.')), r.errors.join('\n'));
    assert.equal(r.rendered, '');
  } finally {
    await page.close();
  }
});

test('a failed render keeps the DOM as it was and logs the error', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(() => {
      const el = document.createElement('fx-failing');
      document.body.append(el);
      const before = el.shadowRoot.innerHTML;
      const oldTree = el._oldVNode;
      el.store.setItems({ items: null });
      const returned = el.render();
      const after = el.shadowRoot.innerHTML;
      el.store.setItems({ items: ['c'] });
      el.render();

      const bad = document.createElement('fx-bad-id');
      document.body.append(bad);
      const badBefore = bad.shadowRoot.innerHTML;
      bad.store.breakIt();
      bad.render();
      return {
        same: before === after, keptTree: returned === oldTree, recovered: el.shadowRoot.textContent,
        errors: window.__errors, badSame: badBefore === bad.shadowRoot.innerHTML,
      };
    });
    assert.ok(r.same);
    assert.ok(r.keptTree);
    assert.equal(r.recovered, 'c');
    assert.ok(r.errors.some((m) => m.startsWith("Error during render: MortiseRenderError: Render Error: Cannot iterate over null value at '$for x in items'")), r.errors.join('\n'));
    assert.ok(r.badSame);
    assert.ok(r.errors.some((m) => m.includes("[Parser] Invalid element id 'kebab-id' for refs. Use camelCase ids only. Kebab-case ids are not supported.")));
  } finally {
    await page.close();
  }
});

test('a parent re-render passes new props to a child component', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(async () => {
      const p = document.createElement('fx-parent');
      document.body.append(p);
      await window.__fx.frames(2);
      window.__log.length = 0;
      const child = p.shadowRoot.querySelector('#c1');
      const initial = [child.item.name, window.__fx.shadowText(child, '.name')];
      p.store.rename({ id: 1, name: 'uno' });
      p.render();
      const dirty = child.getAttribute('isDirty');
      await window.__fx.frames(2);
      const reports = () => window.__log.filter((e) => e[0] === 'child-update').map((e) => e.slice(1));
      const once = {
        initial, dirty, text: window.__fx.shadowText(child, '.name'),
        other: window.__fx.shadowText(p.shadowRoot.querySelector('#c2'), '.name'),
        cleared: child.hasAttribute('isDirty'),
        updates: reports().map((e) => e[0]),
      };
      // Two re-renders before a frame: a reactive prop reports at once and the hook again a frame
      // later; that later report must not go back to a value the parent has already replaced.
      window.__log.length = 0;
      p.store.rename({ id: 1, name: 'eins' });
      p.render();
      p.store.rename({ id: 1, name: 'un' });
      p.render();
      await window.__fx.frames(2);
      return { ...once, twice: reports() };
    });
    assert.deepStrictEqual(r.initial, ['one', 'one']);
    assert.equal(r.dirty, 'true');
    assert.equal(r.text, 'uno');
    assert.equal(r.other, 'two');
    assert.ok(!r.cleared);
    assert.ok(r.updates.length >= 1 && r.updates.every((n) => n === 'uno'), JSON.stringify(r.updates));
    // [told new, told old, the child's prop then]
    assert.deepStrictEqual(r.twice, [['eins', 'uno', 'eins'], ['un', 'eins', 'un'], ['un', 'un', 'un'], ['un', 'un', 'un']]);
  } finally {
    await page.close();
  }
});

test('a list with a change note: the child shows the noted entries; a note from another list is not taken', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(async () => {
      const row = (text) => Object.freeze({ text });
      const replaced = (list, i, text, base = list) => {
        const next = list.slice();
        next[i] = row(text);
        return Object.freeze(window.__fx.noteListChange(next, base, [i]));
      };
      window.__notedRows = Object.freeze(['a', 'b', 'c'].map(row));
      const p = document.createElement('fx-noted-parent');
      document.body.append(p);
      await window.__fx.frames(2);
      const kid = p.shadowRoot.querySelector('#kid');
      const shown = () => [...kid.shadowRoot.querySelectorAll('.row')].map((n) => n.textContent).join(',');
      const steps = [shown()];
      const show = async (rows) => {
        window.__notedRows = rows;
        p.render();
        const dirty = kid.getAttribute('isDirty') === 'true';
        await window.__fx.frames(2);
        steps.push([shown(), dirty]);
      };
      const first = window.__notedRows;
      await show(replaced(first, 1, 'B'));
      // two notes before one render: both entries reach the child
      await show(replaced(replaced(window.__notedRows, 0, 'A'), 2, 'C'));
      // the same text again: nothing to draw
      await show(replaced(window.__notedRows, 1, 'B'));
      // a note whose base is not what the child holds says nothing about the child's list
      const other = Object.freeze(['A', 'B', 'C'].map(row));
      const foreign = window.__notedRows.slice();
      foreign[0] = row('z');
      await show(Object.freeze(window.__fx.noteListChange(foreign, other, [1])));
      return steps;
    });
    assert.deepStrictEqual(r, ['a,b,c', ['a,B,c', true], ['A,B,C', true], ['A,B,C', false], ['z,B,C', true]]);
  } finally {
    await page.close();
  }
});

test('a render asked for during a patch runs once, after it', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(async () => {
      const p = document.createElement('fx-re-parent');
      document.body.append(p);
      const state = () => [p.shadowRoot.querySelectorAll('fx-re-child').length, window.__fx.shadowText(p, '#ready')];
      const mounted = state();
      p.store.setItems({ items: [1, 2, 3] });
      p.render();
      const grown = state();
      p.store.bumpTick({});
      p.render(); // every child's handleOnUpdate runs inside this patch
      const updated = state();
      await window.__fx.frames(2);
      return { mounted, grown, updated, settled: state(), errors: window.__errors };
    });
    assert.deepStrictEqual(r.mounted, [1, '1']);
    assert.deepStrictEqual(r.grown, [3, '3']);
    assert.deepStrictEqual(r.updated, [3, '6']);
    // The parent update hook tells each child once more on the next frame.
    assert.deepStrictEqual(r.settled, [3, '9']);
    assert.deepStrictEqual(r.errors, []);
  } finally {
    await page.close();
  }
});

test('attribute forms: camel case as HTML stores it, and "key"', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(async () => {
      const { frames, shadowText } = window.__fx;
      const c = document.createElement('fx-counter');
      c.setAttribute('file-id', 'a');
      document.body.append(c);
      c.setAttribute('fileId', 'b'); // stored as "fileid"
      await frames(2);
      const counter = [c.props.fileId, shadowText(c, '#fileId')];
      const u = document.createElement('fx-updates');
      document.body.append(u);
      window.__log.length = 0;
      u.setAttribute('itemCount', '3');
      u.setAttribute('key', 'k1');
      const updates = window.__log.map((e) => [e[1], e[3].itemCount ?? null, e[3].key ?? null]);
      const a = document.createElement('fx-auto');
      document.body.append(a);
      window.__log.length = 0;
      a.setAttribute('key', 'k2');
      await frames(2);
      return { counter, updates, keyRenders: window.__log.filter((e) => e[0] === 'viewData').length };
    });
    assert.deepStrictEqual(r.counter, ['b', 'b']);
    assert.deepStrictEqual(r.updates, [['itemCount', '3', null], ['key', '3', 'k1']]);
    assert.equal(r.keyRenders, 1, 'a "key" change renders on the next frame');
  } finally {
    await page.close();
  }
});

test('props named like the element\'s own fields, and a prop named style', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(async () => {
      const { frames, shadowText, fieldNames } = window.__fx;
      const el = document.createElement('fx-field-props');
      for (const n of fieldNames) el.setAttribute(n, `a-${n}`);
      document.body.append(el);
      const first = shadowText(el, '#all');
      el.shadowRoot.querySelector('#all').click();
      const clicked = shadowText(el, '#all');
      for (const n of fieldNames) el[n] = `p-${n}`;
      await frames(2);
      const s = document.createElement('fx-style-prop');
      s.setAttribute('style', 'color: rgb(255, 0, 0)');
      document.body.append(s);
      const styled = [getComputedStyle(s).display, getComputedStyle(s.shadowRoot.querySelector('#s')).color, shadowText(s, '#s')];
      s.style = 'big';
      await frames(2);
      return {
        first, clicked, set: shadowText(el, '#all'), color: getComputedStyle(el.shadowRoot.querySelector('#all')).color,
        styled, restyled: [s.style, shadowText(s, '#s'), getComputedStyle(s).display], errors: window.__errors, fieldNames,
      };
    });
    const all = (p, clicks) => `${r.fieldNames.map((n) => `${p}-${n}`).join(',')}|${clicks}`;
    assert.deepStrictEqual(r.errors, []);
    assert.equal(r.first, all('a', 0));
    assert.equal(r.clicked, all('a', 1));
    assert.equal(r.set, all('p', 1));
    assert.equal(r.color, 'rgb(255, 0, 0)');
    assert.equal(r.styled[0], 'contents');
    assert.equal(r.styled[1], 'rgb(255, 0, 0)');
    assert.match(r.styled[2], /^color: rgb\(255, 0, 0\);/);
    assert.deepStrictEqual(r.restyled, ['big', 'big', 'contents']);
  } finally {
    await page.close();
  }
});

test('bindings a later render drops are unset', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(async () => {
      const el = document.createElement('fx-removed');
      document.body.append(el);
      const $ = (s) => el.shadowRoot.querySelector(s);
      const read = () => ({
        value: $('#field').value, title: $('#plain').title, custom: $('#plain').custom ?? null,
        item: $('#kid').item?.name ?? null, href: $('#link').getAttribute('href'), src: $('#pic').getAttribute('src'),
      });
      const before = read();
      el.store.set({ bound: false, url: 'javascript:alert(1)' });
      el.render();
      return { before, after: read(), same: [$('#field'), $('#kid')].every((x) => x.isConnected) };
    });
    assert.deepStrictEqual(r.before, { value: 'abc', title: 'abc', custom: { name: 'kept' }, item: 'kept', href: 'https://example.org/a.png', src: 'https://example.org/a.png' });
    assert.deepStrictEqual(r.after, { value: '', title: '', custom: null, item: null, href: null, src: null });
    assert.ok(r.same);
  } finally {
    await page.close();
  }
});

test('window and document listeners, once, and their removal on disconnect', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(() => {
      const fire = () => {
        for (const [t, type] of [[window, 'fx-win'], [window, 'fx-win-once'], [document, 'fx-doc'], [document, 'fx-doc-once']]) {
          for (let n = 1; n <= 2; n++) t.dispatchEvent(new CustomEvent(type, { detail: n }));
        }
      };
      const hits = () => window.__log.splice(0).map((e) => `${e[1]}${e[2] === null ? '' : `:${e[2]}`}`);
      const el = document.createElement('fx-globals');
      document.body.append(el);
      fire();
      const connected = hits();
      el.remove();
      fire();
      const removed = hits();
      document.body.append(el);
      fire();
      return { connected, removed, again: hits() };
    });
    const all = ['window:1', 'window:2', 'window-once', 'document', 'document', 'document-once'];
    assert.deepStrictEqual(r.connected, all);
    assert.deepStrictEqual(r.removed, []);
    assert.deepStrictEqual(r.again, all, 'a new mount is a new once');
  } finally {
    await page.close();
  }
});

test('an invalid global listener adds no listener at all', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(() => {
      const el = document.createElement('fx-bad-globals');
      for (let n = 0; n < 3; n++) {
        document.body.append(el);
        el.remove();
      }
      document.body.append(el);
      window.dispatchEvent(new Event('fx-ping'));
      document.dispatchEvent(new Event('fx-ping'));
      return { hits: window.__log.length, errors: window.__errors };
    });
    assert.equal(r.hits, 0);
    assert.equal(r.errors.filter((m) => m.includes("[Parser] Invalid 'once' for event 'fx-bad' on ref 'document'. Expected boolean.")).length, 4, r.errors.join('\n'));
  } finally {
    await page.close();
  }
});

test('listener options on real events: once, targetOnly, preventDefault, then the stops', async () => {
  const page = await openPage();
  try {
    const r = await page.evaluate(() => {
      const el = document.createElement('fx-options');
      document.body.append(el);
      const $ = (s) => el.shadowRoot.querySelector(s);
      const out = [];
      // Listeners of the page itself, after the framework's on the same elements.
      for (const id of ['plain', 'immediate', 'onceLink', 'box']) $(`#${id}`).addEventListener('click', (e) => out.push(`same:${id}:${e.defaultPrevented}`));
      el.shadowRoot.addEventListener('click', (e) => out.push(`root:${e.defaultPrevented}`));
      const click = (id) => {
        window.__log.length = 0;
        out.length = 0;
        const kept = $(`#${id}`).dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, composed: true }));
        return [id, kept, ...window.__log.map((e) => e[1]), ...out];
      };
      return [click('plain'), click('immediate'), click('onceLink'), click('onceLink'), click('inner'), click('box')];
    });
    // [clicked, not prevented, handlers that ran, then the page's own listeners]
    assert.deepStrictEqual(r, [
      ['plain', false, 'plain', 'same:plain:true'],
      ['immediate', false, 'immediate'],
      ['onceLink', false, 'onceLink', 'outer', 'same:onceLink:true', 'root:true'],
      ['onceLink', true, 'outer', 'same:onceLink:false', 'root:false'],
      ['inner', true, 'outer', 'same:box:false', 'root:false'],
      ['box', false, 'box', 'same:box:true'],
    ]);
    // Only the click that once let through followed its link.
    await page.waitForFunction(() => location.hash === '#once');
  } finally {
    await page.close();
  }
});

test('a delayed call gets the payload of the moment its event fired', async () => {
  const page = await openPage({ clock: true });
  try {
    await page.evaluate(() => {
      const el = document.createElement('fx-delayed');
      el.id = 'delayed';
      document.body.append(el);
      for (const id of ['typed', 'typedAction']) {
        const input = el.shadowRoot.querySelector(`#${id}`);
        for (const v of ['a', 'ab']) {
          input.value = v;
          input.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
        }
      }
    });
    await page.clock.runFor(60);
    const r = await page.evaluate(() => ({ log: window.__log, shown: window.__fx.shadowText(document.querySelector('#delayed'), '#shown') }));
    assert.deepStrictEqual(r.log, [['typed', 'ab', 'input', 'input']]);
    assert.equal(r.shown, 'ab');
  } finally {
    await page.close();
  }
});
