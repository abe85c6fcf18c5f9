// Browser cases of the global UI element, registered into the library's one
// Chromium session: every show operation with its answers and messages, the
// replace rule, component and form dialogs, closeAll, focus and keys, and
// toasts under a fake clock on a page of their own.
import { test } from 'node:test';
import assert from 'node:assert/strict';

/**
 * @param {{ page: () => import('playwright-core').Page, clockPage: () => Promise<import('playwright-core').Page>,
 *   errors: string[], clockErrors: string[] }} ctx
 */
export function registerGlobalUICases(ctx) {
  const ask = (op, options) => ctx.page().evaluate(([o, opts]) => globalThis.__gallery.ask(o, opts), [op, options]);
  const answer = async (n, settled = true) => {
    const page = ctx.page();
    if (settled) await page.waitForFunction((i) => globalThis.__gallery.answers[i].settled, n);
    return page.evaluate((i) => { const { settled: s, ...rest } = globalThis.__gallery.answers[i]; return { settled: s, ...rest }; }, n);
  };
  const ui = (fn, arg) => ctx.page().evaluate(([f, a]) => {
    const root = document.querySelector('tsln-global-ui').shadowRoot;
    // eslint-disable-next-line no-new-func
    return new Function('root', 'arg', f)(root, a);
  }, [fn, arg]);
  const dialogOpen = (id) => ui(`const d = root.getElementById(arg); return !!d && d.hasAttribute('open') && d.dialog.open;`, id);
  const waitOpen = (id, open = true) => ctx.page().waitForFunction(([i, o]) => {
    const d = document.querySelector('tsln-global-ui').shadowRoot.getElementById(i);
    return !!d && (d.hasAttribute('open') && d.dialog.open) === o;
  }, [id, open]);
  const press = (id) => ui(`root.getElementById(arg).shadowRoot.querySelector('button').click();`, id);
  const focusPath = () => ctx.page().evaluate(() => {
    let el = document.activeElement;
    const path = [el.id || el.localName];
    while (el.shadowRoot?.activeElement) { el = el.shadowRoot.activeElement; path.push(el.id || el.localName); }
    return path.join('>');
  });

  test('alerts and confirmations: texts, answers by button, Enter, Escape and backdrop, focus in and back', async () => {
    const page = ctx.page();
    await page.evaluate(() => document.getElementById('gui-opener').shadowRoot.querySelector('button').focus());
    let n = await ask('showConfirm', { title: 'Delete <i>scene</i>', message: 'Really <b>delete</b>?', status: 'warning' });
    await waitOpen('alertDialog');
    const view = await ui(`return { title: root.getElementById('alertTitle').textContent, message: root.getElementById('alertMessage').textContent,
      markup: !!root.getElementById('alertContent').querySelector('b, i'), muted: root.getElementById('alertMessage').getAttribute('c'),
      titleStep: root.getElementById('alertTitle').getAttribute('s'), size: root.getElementById('alertDialog').getAttribute('s'),
      buttons: [...root.querySelectorAll('#alertContent tsln-button')].map((b) => [b.textContent, b.getAttribute('v')]) };`);
    assert.deepEqual(view, { title: 'Delete <i>scene</i>', message: 'Really <b>delete</b>?', markup: false, muted: 'mu-fg', titleStep: 'lg', size: 'sm',
      buttons: [['Cancel', 'se'], ['Yes', 'pr']] });
    assert.equal(await focusPath(), 'tsln-global-ui>alertCancel>button', 'focus on Cancel');
    await page.keyboard.press('Enter');
    assert.deepEqual(await answer(n), { settled: true, value: false });
    await waitOpen('alertDialog', false);
    assert.equal(await focusPath(), 'gui-opener>button', 'focus back where it was');

    const cases = [
      // operation, options, how it is answered, expected answer
      ['showConfirm', { message: 'Tab then Enter' }, 'tab-enter', true],
      ['showConfirm', { message: 'Escape' }, 'escape', false],
      ['showConfirm', { message: 'Confirm button', confirmText: 'Go' }, 'confirm', true],
      ['showConfirm', { message: 'Backdrop' }, 'backdrop', false],
      ['showAlert', { message: 'Alert OK' }, 'confirm', null],
      ['showAlert', { message: 'Alert Enter' }, 'enter', null],
      ['showAlert', { message: 'Alert Escape' }, 'escape', null],
    ];
    for (const [op, options, how, expected] of cases) {
      n = await ask(op, options);
      await waitOpen('alertDialog');
      if (how === 'tab-enter') {
        await page.keyboard.press('Tab');
        assert.equal(await focusPath(), 'tsln-global-ui>alertConfirm>button');
        await page.keyboard.press('Enter');
      } else if (how === 'enter') {
        assert.equal(await focusPath(), 'tsln-global-ui>alertConfirm>button', 'an alert focuses its only button');
        await page.keyboard.press('Enter');
      } else if (how === 'escape') await page.keyboard.press('Escape');
      else if (how === 'confirm') await press('alertConfirm');
      else await page.mouse.click(5, 5);
      assert.deepEqual(await answer(n), { settled: true, value: expected }, `${op} ${how}`);
      await waitOpen('alertDialog', false);
    }
    const texts = await Promise.all([ask('showAlert', { message: 'm' }), ask('showConfirm', { message: 'm' })]);
    assert.deepEqual(await answer(texts[0]), { settled: true, value: null }, 'the confirmation replaced the alert');
    assert.deepEqual(await ui(`return [...root.querySelectorAll('#alertContent tsln-button')].map((b) => b.textContent);`), ['Cancel', 'Yes']);
    await page.evaluate(() => globalThis.__gallery.globalUI.closeAll());
    assert.deepEqual(await answer(texts[1]), { settled: true, value: false });
    assert.deepEqual(ctx.errors, []);
  });

  test('bad options reject with their messages after the replace step', async () => {
    const cases = [
      ['showAlert', {}, 'message is required for showAlert'],
      ['showAlert', undefined, 'message is required for showAlert'],
      ['showConfirm', { title: 't' }, 'message is required for showConfirm'],
      ['showFormDialog', { form: 'text' }, 'form object is required for showFormDialog'],
      ['showComponentDialog', { component: 'nodash' }, 'component tag name is required for showComponentDialog'],
      ['showComponentDialog', { component: 'gx-body', actions: { buttons: ['x'] } }, 'component dialog buttons must be objects'],
      ['showComponentDialog', { component: 'gx-body', actions: { buttons: [{ label: 'a', role: 'confirm' }] } }, 'component dialog button id is required'],
      ['showComponentDialog', { component: 'gx-body', actions: { buttons: [{ id: 'a', role: 'cancel' }] } }, 'component dialog button label is required'],
      ['showComponentDialog', { component: 'gx-body', actions: { buttons: [{ id: 'a', label: 'A', role: 'maybe' }] } }, "component dialog button role must be 'confirm' or 'cancel'"],
      ['showDropdownMenu', {}, 'items array is required for showDropdown'],
    ];
    for (const [op, options, message] of cases) {
      const before = await ask('showConfirm', { message: 'pending' });
      await waitOpen('alertDialog');
      const n = await ask(op, options);
      assert.deepEqual(await answer(n), { settled: true, error: message }, op);
      assert.deepEqual(await answer(before), { settled: true, value: false }, `${op}: the earlier caller got its default answer`);
      await waitOpen('alertDialog', false);
    }
    const thrown = await ctx.page().evaluate(() => ['', undefined, 5].map((m) => {
      try { globalThis.__gallery.globalUI.showToast({ message: m }); return 'no error'; } catch (e) { return e.message; }
    }));
    assert.deepEqual(thrown, ['message is required for showToast', 'message is required for showToast', 'no error']);
    await ctx.page().evaluate(() => globalThis.__gallery.globalUI.closeAll());
  });

  test('component dialogs: body with props, answers per button, validation, bad bodies, late answers', async () => {
    const page = ctx.page();
    const waitBody = (tag) => page.waitForFunction((t) => document.querySelector('tsln-global-ui').shadowRoot.querySelector(`[id^="componentBody"] > ${t}`), tag);
    const bodyCall = (js) => page.evaluate((code) => new Function('body', code)(globalThis.__gallery.lastBody), js);
    const props = JSON.parse('{"label": "L", "__proto__": {"polluted": true}}');
    let n = await page.evaluate((p) => globalThis.__gallery.ask('showComponentDialog', { component: 'gx-body', title: 'Pick <b>one</b>', description: 'Choose', size: 'lg', props: p }), props);
    await waitBody('gx-body');
    const shown = await ui(`const b = root.querySelector('[id^="componentBody"] > gx-body');
      return { label: b.label, polluted: b.polluted, proto: Object.getPrototypeOf(b) === customElements.get('gx-body').prototype,
        title: root.getElementById('componentTitle').textContent, description: root.getElementById('componentDescription').textContent,
        size: root.getElementById('componentDialog').getAttribute('s'),
        left: [...root.querySelectorAll('#componentLeft tsln-button')].map((x) => [x.textContent, x.getAttribute('v'), x.dataset.actionId]),
        right: [...root.querySelectorAll('#componentRight tsln-button')].map((x) => [x.textContent, x.getAttribute('v'), x.dataset.actionId]) };`);
    assert.deepEqual(shown, { label: 'L', polluted: undefined, proto: true, title: 'Pick <b>one</b>', description: 'Choose', size: 'lg',
      left: [['Cancel', 'se', 'cancel']], right: [['OK', 'pr', 'confirm']] });
    await bodyCall("body.validation = { valid: false, errors: { x: 'bad' } };");
    await press('componentAction1');
    await page.waitForFunction(() => globalThis.__gallery.lastBody.calls.length === 1);
    assert.equal(await dialogOpen('componentDialog'), true, 'invalid: stays open');
    assert.deepEqual(await answer(n, false), { settled: false });
    await bodyCall('body.validation = { valid: true }; body.values = { picked: "b" };');
    await press('componentAction1');
    assert.deepEqual(await answer(n), { settled: true, value: { actionId: 'confirm', values: { picked: 'b' } } });
    assert.deepEqual(await bodyCall('return body.calls;'), ['validate', 'validate', 'getValues']);
    assert.equal(await bodyCall('return body.isConnected;'), false, 'the body is removed on closing');

    n = await ask('showComponentDialog', { component: 'gx-body' });
    await waitBody('gx-body');
    await press('componentAction0');
    assert.deepEqual(await answer(n), { settled: true, value: { actionId: 'cancel' } });

    n = await ask('showComponentDialog', { component: 'gx-body', actions: { buttons: [{ id: 'keep', label: 'Keep', role: 'confirm' }, { id: 'drop', label: 'Drop', role: 'cancel', align: 'right' }] } });
    await waitBody('gx-body');
    assert.deepEqual(await ui(`return [...root.querySelectorAll('#componentRight tsln-button')].map((x) => [x.textContent, x.getAttribute('v')]);`), [['Keep', 'pr'], ['Drop', 'se']]);
    await press('componentAction0');
    assert.deepEqual(await answer(n), { settled: true, value: { actionId: 'keep', values: { picked: 'a' } } });
    assert.deepEqual(await bodyCall('return body.calls;'), ['getValues'], 'no validate() for a button without validate');

    const failures = [
      ['gx-half-body', null, "component dialog body 'gx-half-body' must implement validate() and getValues()"],
      ['gx-body', 'body.validation = "yes";', 'component dialog body validate() must return { valid, errors? }'],
      ['gx-body', 'body.validation = new Error("validate blew up");', 'validate blew up'],
    ];
    for (const [tag, setup, message] of failures) {
      n = await ask('showComponentDialog', { component: tag });
      await waitBody(tag);
      if (setup) await bodyCall(setup);
      await press('componentAction1');
      assert.deepEqual(await answer(n), { settled: true, error: message }, tag);
      await waitOpen('componentDialog', false);
    }
    n = await ask('showComponentDialog', { component: 'gx-broken-body' });
    assert.deepEqual(await answer(n), { settled: true, error: 'broken body' });
    assert.equal(await dialogOpen('componentDialog'), false);
    // The engine also reports a failing constructor as a page error.
    assert.deepEqual(ctx.errors.splice(0), ['Error: broken body']);

    // A body that answers after another dialog replaced it closes nothing.
    n = await ask('showComponentDialog', { component: 'gx-body' });
    await waitBody('gx-body');
    await bodyCall('body.delay = 150;');
    await press('componentAction1');
    const alert = await ask('showAlert', { message: 'newer' });
    assert.deepEqual(await answer(n), { settled: true, value: null }, 'replaced: the default answer');
    await page.waitForTimeout(400);
    assert.deepEqual(await answer(alert, false), { settled: false });
    assert.equal(await dialogOpen('alertDialog'), true, 'the newer alert stays open');
    await press('alertConfirm');
    assert.deepEqual(await answer(alert), { settled: true, value: null });
    assert.deepEqual(ctx.errors, []);
  });

  test('dropdown menu and closeAll', async () => {
    const page = ctx.page();
    const hasMenu = await page.evaluate(() => !!customElements.get('tsln-dropdown-menu'));
    const items = [{ label: 'Rename', id: 'rename' }, { label: 'Delete', id: 'delete' }];
    let n = await ask('showDropdownMenu', { items, x: 40, y: 50 });
    const menu = await ui(`const m = root.querySelector('tsln-dropdown-menu'); return { key: m.getAttribute('key'), open: m.hasAttribute('open'), x: m.getAttribute('x'), place: m.getAttribute('place'), items: m.items };`);
    assert.deepEqual(menu, { key: 'dropdown-true', open: true, x: '40', place: 'bs', items });
    await page.evaluate(() => {
      const g = globalThis.__gallery.globalUI;
      g.showToast({ message: 'a' });
      g.showToast({ message: 'b', position: 'bottom' });
    });
    await page.evaluate(() => globalThis.__gallery.globalUI.closeAll());
    assert.deepEqual(await answer(n), { settled: true, value: null });
    assert.equal(await ui("return root.querySelectorAll('.toast').length;"), 0, 'all toasts removed');
    assert.equal(await ui("return root.querySelector('tsln-dropdown-menu').getAttribute('key');"), 'dropdown-false');
    if (hasMenu) {
      // The menu element comes with the choice composites; with it, a chosen item answers.
      n = await ask('showDropdownMenu', { items });
      await page.waitForTimeout(100);
      await ui(`root.querySelector('tsln-dropdown-menu').dispatchEvent(new CustomEvent('item-click', { detail: { index: 1, item: arg } }));`, items[1]);
      assert.deepEqual(await answer(n), { settled: true, value: { index: 1, item: items[1] } });
    }
    await page.evaluate(() => globalThis.__gallery.globalUI.closeAll());
    assert.deepEqual(ctx.errors, []);
  });

  test('form dialog: options reach the form element, mount, field events, the answer loop over form-action', async () => {
    const page = ctx.page();
    const form = { title: 'Scene', fields: [{ type: 'input-text', name: 'title', label: 'Title', required: true }], actions: { buttons: [{ id: 'save', label: 'Save', validate: true }] } };
    const open = (size) => page.evaluate(([f, sz]) => {
      const g = globalThis.__gallery;
      g.mounted = [];
      g.fieldEvents = [];
      return g.ask('showFormDialog', {
        form: f, defaultValues: { title: 'T' }, context: 'not an object', disabled: true, size: sz,
        mount: (el) => g.mounted.push([el?.localName, el?.getAttribute('key')]),
        onFieldEvent: ({ detail, formEl }) => g.fieldEvents.push([detail.name, detail.event, formEl?.localName]),
      });
    }, [form, size]);
    let n = await open('lg');
    await waitOpen('formDialog');
    await page.waitForFunction(() => globalThis.__gallery.mounted.length === 1);
    const el = await ui(`const f = root.getElementById('formDialogForm');
      return { key: f.getAttribute('key'), title: f.form?.title, defaults: f.defaultValues, context: f.context, disabled: f.hasAttribute('disabled'), size: root.getElementById('formDialog').getAttribute('s') };`);
    assert.deepEqual(el, { key: el.key, title: 'Scene', defaults: { title: 'T' }, context: {}, disabled: true, size: 'lg' });
    assert.deepEqual(await page.evaluate(() => globalThis.__gallery.mounted), [['tsln-form', el.key]]);
    const fire = (type, detail) => ui(`root.getElementById('formDialogForm').dispatchEvent(new CustomEvent(arg.type, { detail: arg.detail, bubbles: true }));`, { type, detail });
    await fire('form-field-event', { name: 'cover', event: 'contextmenu', values: {} });
    assert.deepEqual(await page.evaluate(() => globalThis.__gallery.fieldEvents), [['cover', 'contextmenu', 'tsln-form']]);
    await fire('form-action', { actionId: 'save', values: { title: '' }, valid: false, errors: { title: 'This field is required' } });
    assert.equal(await dialogOpen('formDialog'), true, 'a failed validation leaves it open');
    const done = { actionId: 'save', values: { title: 'Intro' }, valid: true, errors: {} };
    await fire('form-action', done);
    assert.deepEqual(await answer(n), { settled: true, value: done });
    n = await open('weird');
    await waitOpen('formDialog');
    const again = await ui("return [root.getElementById('formDialogForm').getAttribute('key'), root.getElementById('formDialog').getAttribute('s')];");
    assert.notEqual(again[0], el.key, 'each opening starts a fresh form');
    assert.equal(again[1], 'md', 'an unknown size is md');
    await page.keyboard.press('Escape');
    assert.deepEqual(await answer(n), { settled: true, value: null });
    assert.deepEqual(ctx.errors, []);
  });

  test('form dialog with the real form: the validation loop', async (t) => {
    const page = ctx.page();
    // tsln-form comes with the choice composites; this runs once both are in the library.
    if (!(await page.evaluate(() => !!customElements.get('tsln-form')))) {
      t.skip('tsln-form is not defined in this build');
      return;
    }
    const n = await ask('showFormDialog', {
      form: { fields: [{ type: 'input-text', name: 'title', label: 'Title', required: true }], actions: { buttons: [{ id: 'save', label: 'Save', validate: true }] } },
    });
    await waitOpen('formDialog');
    const deep = (selector) => page.evaluateHandle((sel) => {
      const walk = (root) => {
        for (const el of root.querySelectorAll('*')) {
          if (el.matches(sel)) return el;
          if (el.shadowRoot) { const f = walk(el.shadowRoot); if (f) return f; }
        }
        return null;
      };
      return walk(document.querySelector('tsln-global-ui').shadowRoot.getElementById('formDialogForm').shadowRoot);
    }, selector);
    await page.waitForTimeout(50);
    const save = async () => (await deep('tsln-button')).evaluate((b) => b.shadowRoot.querySelector('button').click());
    await save();
    await page.waitForTimeout(100);
    assert.equal(await dialogOpen('formDialog'), true, 'an empty required field keeps it open');
    assert.deepEqual(await answer(n, false), { settled: false });
    await (await deep('[data-field-name="title"]')).evaluate((el) => el.shadowRoot.querySelector('input').focus());
    await page.keyboard.type('Intro');
    await save();
    assert.deepEqual(await answer(n), { settled: true, value: { actionId: 'save', values: { title: 'Intro' }, valid: true, errors: {} } });
    assert.deepEqual(ctx.errors, []);
  });

  test('an editor component asks for a confirmation through the manager', async () => {
    const page = ctx.page();
    const demo = page.locator('qmw-confirm-demo');
    await demo.locator('#ask').click();
    await waitOpen('alertDialog');
    assert.equal(await ui("return root.getElementById('alertConfirm').textContent;"), 'Delete');
    await press('alertConfirm');
    await page.waitForFunction(() => document.querySelector('qmw-confirm-demo').shadowRoot.getElementById('answer').textContent === 'true');
    await demo.locator('#ask').click();
    await waitOpen('alertDialog');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('qmw-confirm-demo').shadowRoot.getElementById('answer').textContent === 'false');
  });

  test('toasts under a fake clock: stacking, sizes, positions, exit phase, removal, reduced motion', async () => {
    const page = await ctx.clockPage();
    try {
      const toast = (o) => page.evaluate((x) => globalThis.__gallery.globalUI.showToast(x), o);
      const state = () => page.evaluate(() => {
        const root = document.querySelector('tsln-global-ui').shadowRoot;
        const layer = (id) => [...root.getElementById(id).querySelectorAll('.toast')].map((t) => {
          // Layout boxes: the entry animation's scale does not count.
          const top = t.offsetTop + t.offsetParent.getBoundingClientRect().top;
          return [t.textContent, t.dataset.phase, t.offsetWidth, Math.round(top), Math.round(top + t.offsetHeight)];
        });
        const xl = parseFloat(getComputedStyle(document.body).getPropertyValue('--spacing-xl'));
        return { top: layer('toastsTop'), bottom: layer('toastsBottom'), vh: innerHeight, xl };
      });
      await toast({ message: 'first', title: 'ignored', status: 'ok' });
      await page.clock.runFor(400);
      await toast({ message: 'second', size: 'md' });
      await page.clock.runFor(400);
      await toast({ message: 'third', s: 'lg', position: 'bottom' });
      await toast({ message: 'fourth', size: 'huge', position: 'middle' });
      let s = await state();
      assert.deepEqual(s.top.map((x) => [x[0], x[1], x[2]]), [['first', 'active', 422], ['second', 'active', 640], ['fourth', 'active', 422]]);
      assert.deepEqual(s.bottom.map((x) => [x[0], x[1], x[2]]), [['third', 'active', 1024]]);
      assert.ok(s.top[0][3] < s.top[1][3] && s.top[1][3] < s.top[2][3], 'stacked in order from the top');
      assert.equal(s.bottom[0][4], s.vh - s.xl, 'the bottom layer keeps xl padding at the edge');
      assert.equal(s.top[0][3], s.xl, 'and so does the top layer');
      await page.clock.runFor(2020); // 2820 after the first
      s = await state();
      assert.deepEqual(s.top.map((x) => [x[0], x[1]]), [['first', 'exiting'], ['second', 'active'], ['fourth', 'active']]);
      await page.clock.runFor(180);
      s = await state();
      assert.deepEqual(s.top.map((x) => x[0]), ['second', 'fourth'], 'removed 3000ms after it was shown');
      await page.clock.runFor(800);
      s = await state();
      assert.deepEqual([s.top, s.bottom], [[], []]);

      const motion = async () => {
        await toast({ message: 'motion' });
        const m = await page.evaluate(() => {
          const t = document.querySelector('tsln-global-ui').shadowRoot.querySelector('.toast');
          const cs = getComputedStyle(t);
          return [cs.animationName, cs.animationDuration, cs.transitionDuration.split(',')[0].trim()];
        });
        await page.evaluate(() => globalThis.__gallery.globalUI.closeAll());
        return m;
      };
      assert.deepEqual(await motion(), ['tsln-toast-in-top', '0.22s', '0.18s']);
      await page.emulateMedia({ reducedMotion: 'reduce' });
      assert.deepEqual(await motion(), ['none', '0s', '0s']);
      await toast({ message: 'cancelled' });
      await page.evaluate(() => globalThis.__gallery.globalUI.closeAll());
      await page.clock.runFor(5000);
      assert.deepEqual(await state(), { top: [], bottom: [], vh: s.vh, xl: s.xl });
      assert.deepEqual(ctx.clockErrors, []);
    } finally {
      await page.emulateMedia({ reducedMotion: 'no-preference' });
    }
  });
}
