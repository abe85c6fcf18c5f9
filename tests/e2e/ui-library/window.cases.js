// Real-window cases (WebKitGTK through WebKitWebDriver) of the global UI,
// the sidebar tooltip and a carousel drag, registered into the library's one
// window session.
import { test } from 'node:test';
import assert from 'node:assert/strict';

const ENTER = '\uE007';
const ESCAPE = '\uE00C';
const TAB = '\uE004';

/** @param {{ win: () => { driver: import('selenium-webdriver').WebDriver } }} ctx */
export function registerGlobalUIWindowCases(ctx) {
  const d = () => ctx.win().driver;
  const run = (script, ...args) => d().executeScript(script, ...args);
  const frames = () => d().executeAsyncScript('const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
  const focusPath = () => run(`let el = document.activeElement; const path = [el.id || el.localName];
    while (el.shadowRoot && el.shadowRoot.activeElement) { el = el.shadowRoot.activeElement; path.push(el.id || el.localName); }
    return path.join('>');`);
  const ask = (op, options) => run('return globalThis.__gallery.ask(arguments[0], arguments[1]);', op, options);
  const answer = async (n) => {
    await d().wait(async () => run('return globalThis.__gallery.answers[arguments[0]].settled;', n), 5000);
    return run('const { settled, ...rest } = globalThis.__gallery.answers[arguments[0]]; return rest;', n);
  };
  const waitOpen = (id, open = true) => d().wait(async () => run(`const d = document.querySelector('tsln-global-ui').shadowRoot.getElementById(arguments[0]);
    return !!d && (d.hasAttribute('open') && d.dialog.open) === arguments[1];`, id, open), 5000);
  const centreOf = (script) => run(`const el = (${script})(); el.scrollIntoView({ block: 'center' }); const r = el.getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`);
  const keys = (k) => d().actions({ async: true }).sendKeys(k).perform();
  // A dialog a failed case left open answers as dismissed, so it takes no later press or key.
  const dismissOpen = () => run(`for (const g of document.querySelector('tsln-global-ui').shadowRoot.querySelectorAll('tsln-dialog[open]')) g.sendClose();`);

  test('a confirmation answered by click, by Enter and by Escape; focus back on the opener', async (t) => {
    t.after(dismissOpen);
    await run("document.getElementById('gui-opener').scrollIntoView(); document.getElementById('gui-opener').shadowRoot.querySelector('button').focus();");
    let n = await ask('showConfirm', { title: 'Delete', message: 'Delete <b>it</b>?' });
    await waitOpen('alertDialog');
    assert.equal(await focusPath(), 'tsln-global-ui>alertCancel>button', 'focus on Cancel');
    const [x, y] = await centreOf("() => document.querySelector('tsln-global-ui').shadowRoot.getElementById('alertConfirm')");
    await d().actions({ async: true }).move({ x, y }).press().release().perform();
    assert.deepEqual(await answer(n), { value: true });
    await waitOpen('alertDialog', false);
    assert.equal(await focusPath(), 'gui-opener>button');

    n = await ask('showConfirm', { message: 'Enter on Cancel' });
    await waitOpen('alertDialog');
    await keys(ENTER);
    assert.deepEqual(await answer(n), { value: false });
    n = await ask('showConfirm', { message: 'Tab, Enter' });
    await waitOpen('alertDialog');
    await keys(TAB);
    await keys(ENTER);
    assert.deepEqual(await answer(n), { value: true });
    n = await ask('showConfirm', { message: 'Escape' });
    await waitOpen('alertDialog');
    await keys(ESCAPE);
    assert.deepEqual(await answer(n), { value: false });
    await waitOpen('alertDialog', false);
    assert.equal(await focusPath(), 'gui-opener>button');
  });

  test('a form dialog answers with its values', async (t) => {
    t.after(dismissOpen);
    // tsln-form comes with the choice composites; this runs once both are in the library.
    if (!(await run("return !!customElements.get('tsln-form');"))) {
      t.skip('tsln-form is not defined in this build');
      return;
    }
    const n = await ask('showFormDialog', {
      form: { fields: [{ type: 'input-text', name: 'title', label: 'Title', required: true }], actions: { buttons: [{ id: 'save', label: 'Save', validate: true }] } },
    });
    await waitOpen('formDialog');
    await frames();
    await run(`const walk = (root) => { for (const el of root.querySelectorAll('*')) { if (el.matches('[data-field-name="title"]')) return el; if (el.shadowRoot) { const f = walk(el.shadowRoot); if (f) return f; } } return null; };
      walk(document.querySelector('tsln-global-ui').shadowRoot.getElementById('formDialogForm').shadowRoot).shadowRoot.querySelector('input').focus();`);
    await keys(ENTER);
    await frames();
    assert.equal(await run("return document.querySelector('tsln-global-ui').shadowRoot.getElementById('formDialog').dialog.open;"), true, 'refused while empty');
    await keys('Intro');
    await keys(ENTER);
    assert.deepEqual(await answer(n), { value: { actionId: 'save', values: { title: 'Intro' }, valid: true, errors: {} } });
  });

  test('a toast shows at the top and goes after its lifetime', async () => {
    await run("globalThis.__gallery.globalUI.showToast({ message: 'Saved <b>scene</b>', s: 'md' });");
    await frames();
    const r = await run(`const t = document.querySelector('tsln-global-ui').shadowRoot.querySelector('.toast');
      const top = t.offsetTop + t.offsetParent.getBoundingClientRect().top;
      return [t.textContent, t.offsetWidth, Math.round(innerWidth / 2), Math.round(top), parseFloat(getComputedStyle(document.body).getPropertyValue('--spacing-xl')), getComputedStyle(t.parentElement).position];`);
    assert.deepEqual([r[0], Math.abs(r[1] - r[2]) <= 1, r[3], r[5]], ['Saved <b>scene</b>', true, r[4], 'fixed']);
    await d().wait(async () => run("return document.querySelector('tsln-global-ui').shadowRoot.querySelectorAll('.toast').length === 0;"), 6000);
  });

  test('the compact sidebar shows an item tooltip to its right while hovered', async () => {
    await centreOf("() => document.getElementById('sb-compact').shadowRoot.querySelector('[data-item-id=\"/scenes\"]')");
    await frames();
    // The item's box as the pointer reaches it (the page may still settle afterwards).
    const [x, y, right, mid] = await run(`const r = document.getElementById('sb-compact').shadowRoot.querySelector('[data-item-id="/scenes"]').getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2), r.right, r.top + r.height / 2];`);
    await d().actions({ async: true }).move({ x, y }).perform();
    // a busy window can take seconds for the hover and its delay
    await d().wait(async () => run("return document.getElementById('sb-compact').shadowRoot.getElementById('tooltip').hasAttribute('open');"), 30000);
    // What the sidebar asks of the tooltip: its text, at the item's right edge, vertically centred. Where the
    // popover then puts its container is not asserted here: in WebKitGTK its frame-driven placement of this
    // nested tooltip stalls at times (see the closing note).
    const r = await run(`const t = document.getElementById('sb-compact').shadowRoot.getElementById('tooltip');
      return [Math.abs(Number(t.getAttribute('x')) - arguments[0]) < 1, Math.abs(Number(t.getAttribute('y')) - arguments[1]) < 1,
        t.getAttribute('place'), t.shadowRoot.textContent.trim()];`, right, mid);
    assert.deepEqual(r, [true, true, 'r', 'All scenes']);
    await d().actions({ async: true }).move({ x: x + 200, y }).perform();
    await d().wait(async () => run("return !document.getElementById('sb-compact').shadowRoot.getElementById('tooltip').hasAttribute('open');"), 30000);
  });

  test('a carousel dragged with pointer actions moves to the next slide; a short press stays a click', async () => {
    await run('globalThis.__gallery.navEvents.length = 0;');
    const [x, y] = await centreOf("() => document.getElementById('car').shadowRoot.querySelector('.viewport')");
    await d().actions({ async: true }).move({ x, y: y - 15 }).press().move({ x: x - 4, y: y - 15 }).release().perform();
    assert.deepEqual(await run("return globalThis.__gallery.navEvents.filter((e) => e.type === 'slide-click').map((e) => e.id);"), ['slide-0']);
    // From the right part of the 400px viewport (clear of the next button), 260px to the left.
    const from = x + 120;
    await d().actions({ async: true }).move({ x: from, y: y - 15 }).press()
      .move({ x: from - 60, y: y - 15, duration: 50 }).move({ x: from - 160, y: y - 15, duration: 50 }).move({ x: from - 260, y: y - 15, duration: 50 })
      .release().perform();
    await d().wait(async () => run("const c = document.getElementById('car'); return c.index === 1 && !c.shadowRoot.querySelector('.viewport').style.scrollSnapType;"), 5000);
    assert.deepEqual(await run("return globalThis.__gallery.navEvents.filter((e) => e.type === 'slide-click').length;"), 1, 'the click ending the drag was swallowed');
    await run("document.getElementById('car').setAttribute('index', '0');");
  });
}
