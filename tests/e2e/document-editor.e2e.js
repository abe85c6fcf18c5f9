// The scene document editor in headless Chromium, one session on the fixture
// page: block and text key tables, composition, line identity through edits,
// the "/" menu and chips, the rich-text menus and furigana dialog, gutters.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { buildFixturePages } from './lib/fixtures.js';
import { launchBrowser } from './lib/browser.js';

let pages;
let browser;
let page;

before(async () => {
  pages = await buildFixturePages({ doc: 'tests/e2e/fixtures/documentEditor/editor.js' }, { ui: true });
  browser = await launchBrowser();
  page = await browser.newPage();
  page.on('pageerror', (e) => console.error('pageerror', e.message));
  await page.goto(pages.url('doc'));
  await page.waitForFunction(() => window.__doc?.ready === true);
});

after(async () => {
  await browser?.close();
  await pages?.close();
});

const frames = (n = 2) => page.evaluate((k) => __doc.frames(k), n);
const texts = () => page.evaluate(() => __doc.texts());
const ids = () => page.evaluate(() => __doc.lines().map((l) => l.id));
const events = (name) => page.evaluate((n) => __doc.events(n), name);
const clear = () => page.evaluate(() => __doc.clear());

async function reset(o = {}, lines) {
  await page.evaluate(([opts, ls]) => { __doc.reset(ls ?? undefined, opts); }, [o, lines ?? null]);
  await frames(3);
  await clear();
}

async function press(...keys) {
  for (const key of keys) await page.keyboard.press(key);
}

/** Text mode on a line with the caret (or a range) at visible offsets. */
async function caret(lineId, start, end = start) {
  await page.evaluate(([id, a, b]) => {
    __editor.focusLine(id, a);
    if (b !== a) __doc.select(id, a, id, b);
  }, [lineId, start, end]);
  await frames(1);
  await clear();
}

/** Selects from one line's offset to another's, through the element's own helpers. */
async function selectAcross(fromId, fromOffset, toId, toOffset) {
  await page.evaluate(([a, ao, b, bo]) => { __editor.focusLine(a, ao); __doc.select(a, ao, b, bo); }, [fromId, fromOffset, toId, toOffset]);
  await frames(1);
  await clear();
}

test('block mode: the key table', async () => {
  await reset();
  const cases = [
    { keys: ['j'], event: 'selected-line-changed', detail: { lineId: 'l2', isCollapsed: false, mode: 'block' } },
    { keys: ['k'], event: 'selected-line-changed', detail: { lineId: 'l1', isCollapsed: false, mode: 'block' } },
    { keys: ['ArrowUp'], event: 'selected-line-changed', detail: { lineId: 'l1', isCollapsed: false, mode: 'block' } },
    { keys: ['ArrowDown'], event: 'selected-line-changed', detail: { lineId: 'l2', isCollapsed: false, mode: 'block' } },
    { keys: ['o'], event: 'newLine', detail: { lineId: 'l2', position: 'after' } },
    { keys: ['Shift+O'], event: 'newLine', detail: { lineId: 'l2', position: 'before' } },
    { keys: ['p'], event: 'preview-shortcut', detail: {} },
    { keys: ['Alt+J'], event: 'swapLine', detail: { lineId: 'l2', direction: 'down' } },
    { keys: ['Alt+ArrowUp'], event: 'swapLine', detail: { lineId: 'l2', direction: 'up' } },
    { keys: ['c', '3'], event: 'dialogue-character-shortcut', detail: { lineId: 'l2', shortcut: '3' } },
    { keys: ['d', 'd'], event: 'delete-line-shortcut', detail: { lineId: 'l2' } },
    { keys: ['c', 'x'], event: null },
    { keys: ['d', 'x', 'd'], event: null },
    { keys: ['a', 'Backspace', 'Delete', 'Enter'].slice(0, 3), event: null },
  ];
  for (const c of cases) {
    await clear();
    await press(...c.keys);
    await frames(1);
    const log = await page.evaluate(() => __doc.log.map((e) => e.name));
    if (c.event === null) {
      assert.deepEqual(log, [], `${c.keys}: nothing`);
      continue;
    }
    const [got] = await events(c.event);
    assert.deepEqual(got, c.detail, `${c.keys}`);
  }
  assert.deepEqual(await texts(), ['Hello world', 'Second line', 'Hi {v-name}, bye'], 'block mode never edits text');

  await clear();
  await press('d');
  await page.waitForTimeout(1300);
  await press('d');
  assert.deepEqual(await events('delete-line-shortcut'), [], 'a second "d" after 1300 ms does not delete');

  // Enter: text mode at the end of the line; "i": at its start.
  await press('Enter');
  await press('Escape');
  await clear();
  await press('Shift+I');
  await page.keyboard.type('>');
  assert.deepEqual((await texts())[1], '>Second line');
});

test('text mode: Enter and Backspace at line edges, soft break, Ctrl+Z and Escape', async () => {
  await reset();
  await caret('l1', 5);
  await press('Enter');
  const [split] = await events('scene-lines-changed');
  assert.deepEqual(split.lines.map((l) => l.actions.dialogue.content[0]?.text ?? ''), ['Hello', ' world', 'Second line', 'Hi ']);
  assert.equal(split.reason, 'structure');
  assert.equal(split.lines[0].id, 'l1');
  const created = split.lines[1];
  assert.notEqual(created.id, 'l1');
  assert.deepEqual(Object.keys(created.actions), ['dialogue']);
  assert.equal(created.sectionId, 's1');
  assert.deepEqual(split.focusTarget, { lineId: created.id, cursorPosition: 0 });
  assert.equal(split.changedLineIds, undefined, 'a new line: every line is to be taken');

  // Backspace at offset 0 of that new line joins it back into l1.
  await caret(created.id, 0);
  await press('Backspace');
  const [join] = await events('scene-lines-changed');
  assert.equal(join.reason, 'structure');
  assert.deepEqual(join.lines.map((l) => l.id), ['l1', 'l2', 'l3']);
  assert.equal(join.lines[0].actions.background.resourceId, 'bg-1');
  assert.deepEqual(await texts(), ['Hello world', 'Second line', 'Hi {v-name}, bye']);

  // At offset 0 of the first line nothing happens, unless it starts with white space.
  await caret('l1', 0);
  await press('Backspace');
  assert.deepEqual(await events('scene-lines-changed'), []);
  await page.keyboard.type(' ');
  await caret('l1', 0);
  await press('Backspace');
  assert.equal((await texts())[0], 'Hello world');

  // A soft break stays inside the line.
  await caret('l2', 6);
  await press('Shift+Enter');
  assert.deepEqual(await ids(), ['l1', 'l2', 'l3']);
  assert.equal((await texts())[1], 'Second\n line');

  // Ctrl+Z changes nothing.
  await clear();
  await press('Control+z', 'Control+y', 'Control+Shift+z');
  await frames(1);
  assert.deepEqual(await events('scene-lines-changed'), []);
  assert.equal((await texts())[1], 'Second\n line');

  // Escape: block mode on the line.
  await press('Escape');
  const [blockSel] = await events('selected-line-changed');
  assert.equal(blockSel.mode, 'block');
  assert.equal(await page.evaluate(() => __editor.mode), 'block');
});

test('an empty section shows one line; typing reports a new line', async () => {
  await reset({}, []);
  assert.equal((await texts()).length, 1);
  await press('i');
  await page.keyboard.type('x');
  const [change] = await events('scene-lines-changed');
  assert.equal(change.reason, 'text');
  assert.equal(change.lines.length, 1);
  assert.equal(typeof change.lines[0].id, 'string');
  assert.equal(change.lines[0].actions.dialogue.content[0].text, 'x');
});

test('Enter during a composition does not split the line', async () => {
  await reset();
  await caret('l2', 6);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: 'に', selectionStart: 1, selectionEnd: 1 });
  await frames(1);
  assert.deepEqual(await events('composition-state-changed'), [{ isComposing: true }]);
  await press('Enter');
  await cdp.send('Input.insertText', { text: 'に' });
  await frames(2);
  assert.deepEqual(await ids(), ['l1', 'l2', 'l3']);
  assert.equal((await texts())[1], 'Secondに line');
  await cdp.detach();
});

test('identity: a line with a background keeps its id and background through edits', async () => {
  const check = async (label, expectedFirst) => {
    const lines = await page.evaluate(() => __doc.lines());
    assert.equal(lines[0].id, 'l1', `${label}: id`);
    assert.deepEqual(lines[0].actions.background, { resourceId: 'bg-1' }, `${label}: background`);
    if (expectedFirst !== undefined) assert.equal((await texts())[0], expectedFirst, `${label}: text`);
    return lines;
  };
  const paste = (data) => page.evaluate((d) => {
    const dt = new DataTransfer();
    for (const [type, value] of Object.entries(d)) dt.setData(type, value);
    __editor.editable.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  }, data);

  await reset();
  await caret('l1', 5);
  await page.keyboard.type('!!');
  await check('typing', 'Hello!! world');
  // a keystroke's report names the line it changed, so a page can take just that one
  assert.deepEqual((await events('scene-lines-changed')).map((e) => e.changedLineIds), [['l1'], ['l1']]);

  await caret('l1', 0, 5);
  await page.evaluate(() => __editor.applyTextFormat('bold'));
  const formatted = await check('formatting', 'Hello!! world');
  assert.deepEqual(formatted[0].actions.dialogue.content[0], { text: 'Hello', textStyle: { fontWeight: 'bold' } });

  await caret('l1', 7);
  await press('Shift+Enter');
  await check('soft break', 'Hello!!\n world');

  await reset();
  await caret('l1', 5);
  await paste({ 'text/plain': 'A\nB' });
  await frames(1);
  const pasted = await check('paste of two lines', 'HelloA');
  assert.equal(pasted.length, 4);
  assert.equal((await texts())[1], 'B world');
  assert.deepEqual(Object.keys(pasted[1].actions), ['dialogue']);

  await reset();
  await caret('l1', 2);
  await press('Control+a');
  await page.keyboard.type('Z');
  const all = await check('select all and type', 'Z');
  assert.equal(all.length, 1);

  await reset();
  await selectAcross('l1', 3, 'l2', 2);
  await press('Backspace');
  const [multi] = await events('scene-lines-changed');
  assert.equal(multi.reason, 'structure');
  assert.equal(multi.focusTarget.skipPageRestore, true);
  await check('multi-line Backspace', 'Helcond line');
  assert.deepEqual(await ids(), ['l1', 'l3']);

  await reset();
  await selectAcross('l1', 3, 'l3', 1);
  await paste({ 'text/plain': 'Q' });
  await frames(1);
  await check('paste over lines', 'HelQi {v-name}, bye'.replace('{v-name}', '{v-name}'));
  assert.deepEqual(await ids(), ['l1']);
});

test('the "/" menu, chip insertion and spacing, arrows, and a copied chip stays a reference', async () => {
  await reset();
  const menuItems = () => page.evaluate(() => (__editor.referenceMenu.open ? __editor.referenceMenu.items.map((i) => i.label) : null));
  const waitItems = async (want) => {
    await page.waitForFunction((w) => JSON.stringify(__editor.referenceMenu.open ? __editor.referenceMenu.items.map((i) => i.label) : null) === JSON.stringify(w), want, { timeout: 5000 })
      .catch(async () => assert.deepEqual(await menuItems(), want));
  };
  await caret('l2', 11);
  await page.keyboard.type(' /na');
  await waitItems(['name', 'Narrator']);
  assert.equal((await texts())[1], 'Second line /na');
  await page.keyboard.type('zz');
  await frames(2);
  assert.equal(await menuItems(), null, 'no match, no menu');
  await caret('l2', 6);
  await page.keyboard.type('/');
  await frames(2);
  assert.equal(await menuItems(), null, 'a "/" right after a letter opens nothing');

  // A chip before a letter gets a space; before "," none.
  await reset();
  await caret('l1', 6);
  await page.keyboard.type('/sc');
  await waitItems(['score']);
  await page.locator('tsln-dropdown-menu[data-menu="reference"] .item').first().click();
  await frames(2);
  assert.equal((await texts())[0], 'Hello {v-score} world');
  const afterChip = await page.evaluate(() => __editor._readLineSelection());
  assert.equal(afterChip.start, 'Hello score '.length, 'caret after the added space');
  assert.equal(await page.evaluate(() => __editor.shadowRoot.activeElement === __editor.editable), true, 'the editor keeps focus');

  await reset({}, [{ id: 'x1', sectionId: 's', actions: { dialogue: { content: [{ text: 'a /na, b' }] } } }, { id: 'x2', sectionId: 's', actions: { dialogue: { content: [{ text: 'other' }] } } }]);
  await caret('x1', 5);
  await waitItems(['name', 'Narrator']);
  await page.locator('tsln-dropdown-menu[data-menu="reference"] .item').first().click();
  await frames(2);
  assert.equal((await texts())[0], 'a {v-name}, b');

  // Arrows: the first press selects the chip, the next steps past it.
  await caret('x1', 6);
  await press('ArrowLeft');
  await frames(1);
  assert.equal(await page.evaluate(() => __editor.shadowRoot.querySelector('.mention-chip').dataset.qmwReferenceSelected), 'true');
  await press('ArrowLeft');
  await frames(1);
  assert.deepEqual(await page.evaluate(() => { const s = __editor._readLineSelection(); return [s.start, s.end]; }), [2, 2]);
  await press('ArrowRight');
  await press('ArrowRight');
  assert.deepEqual(await page.evaluate(() => { const s = __editor._readLineSelection(); return [s.start, s.end]; }), [6, 6]);

  // Copy the chip (through the core's copy) and paste it into the other line.
  await caret('x1', 2, 6);
  const html = await page.evaluate(() => {
    const dt = new DataTransfer();
    __editor.editable.dispatchEvent(new ClipboardEvent('copy', { clipboardData: dt, bubbles: true, cancelable: true }));
    return dt.getData('text/html');
  });
  assert.match(html, /data-qmw-mention="true"/);
  await caret('x2', 5);
  await page.evaluate((h) => {
    const dt = new DataTransfer();
    dt.setData('text/html', h);
    dt.setData('text/plain', 'name');
    __editor.editable.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  }, html);
  await frames(1);
  const pasted = await page.evaluate(() => __doc.lines()[1].actions.dialogue.content);
  assert.deepEqual(pasted, [{ text: 'other' }, { reference: { resourceId: 'v-name' } }]);
});

test('pasted HTML: only chips from data-qmw-mention spans, labels as text, foreign styles dropped', async () => {
  await reset();
  await caret('l2', 0);
  await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.setData('text/html', '<span style="color: red; font-size: 40px; background: url(x)">A</span><span data-qmw-mention="true" data-qmw-reference-resource-id="v-x" data-qmw-mention-label="&lt;img src=x onerror=alert(1)&gt;">q</span><span data-qmw-reference-resource-id="v-y">B</span>');
    dt.setData('text/plain', 'AqB');
    __editor.editable.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  });
  await frames(1);
  const content = await page.evaluate(() => __doc.lines()[1].actions.dialogue.content);
  assert.deepEqual(content.slice(0, 3), [
    { text: 'A' },
    { reference: { resourceId: 'v-x' } },
    { text: 'BSecond line' },
  ]);
  const dom = await page.evaluate(() => {
    const c = __editor.shadowRoot.querySelectorAll('.mention-chip')[0];
    const styles = [...__editor.editable.querySelectorAll('[style]')].map((e) => e.getAttribute('style')).join(' ');
    return { text: c.textContent, imgs: __editor.editable.querySelectorAll('img').length, foreign: /font-size|background|url/.test(styles) };
  });
  assert.deepEqual(dom, { text: '<img src=x onerror=alert(1)>', imgs: 0, foreign: false });
});

test('mends: a one-character delete touching a chip removes the whole chip', async () => {
  const line = [{ id: 'm1', sectionId: 's', actions: { dialogue: { content: [{ text: 'ab' }, { reference: { resourceId: 'v-name' } }, { text: 'cd' }] } } }];
  const cases = [
    { key: 'Backspace', at: 6, want: 'abcd', caret: 2 },
    { key: 'Delete', at: 2, want: 'abcd', caret: 2 },
    { key: 'Backspace', at: 7, want: 'ab{v-name}d', caret: 6 },
  ];
  for (const c of cases) {
    await reset({}, line);
    await caret('m1', c.at);
    await press(c.key);
    assert.deepEqual(await texts(), [c.want], `${c.key} at ${c.at}`);
    assert.equal(await page.evaluate(() => __editor._readLineSelection().start), c.caret, `${c.key} at ${c.at}: caret`);
  }
  // A range that overlaps the chip takes it whole.
  await reset({}, line);
  await caret('m1', 1, 4);
  await press('Backspace');
  assert.deepEqual(await texts(), ['acd']);
  // A stored reference to a deleted variable shows its id.
  await reset({}, [{ id: 'm2', sectionId: 's', actions: { dialogue: { content: [{ reference: { resourceId: 'gone' } }] } } }]);
  assert.equal(await page.evaluate(() => __editor.shadowRoot.querySelector('.mention-chip').textContent), 'gone');
  assert.equal(await page.evaluate(() => __editor.focusLine('nope', 0)), false);
});

test('setting lines: identical content emits nothing; while typing only the metadata merges', async () => {
  await reset();
  await page.evaluate(() => { __editor.lines = JSON.parse(JSON.stringify(__editor.lines)); });
  await frames(1);
  assert.deepEqual(await page.evaluate(() => __doc.log.map((e) => e.name)), []);
  await caret('l2', 6);
  await page.keyboard.type('X');
  await page.evaluate(() => {
    const lines = JSON.parse(JSON.stringify(__editor.lines));
    lines[1].actions.dialogue.content = [{ text: 'stale' }];
    lines[1].actions.bgm = { resourceId: 'm1' };
    __editor.lines = lines;
  });
  await frames(1);
  const lines = await page.evaluate(() => __doc.lines());
  assert.equal(lines[1].actions.dialogue.content[0].text, 'SecondX line');
  assert.deepEqual(lines[1].actions.bgm, { resourceId: 'm1' });
});

test('gutters: widths, avatars, previews and wrapping', async () => {
  const decorations = [
    { id: 'l1', lineNumber: 1, characterFileId: 'f-avatar', background: { changeType: 'set', resourceId: 'bg-1', fileId: 'f-bg', colorId: 'c1', colorHex: '#ff0000', colorName: 'Red' } },
    { id: 'l2', lineNumber: 2, hasDialogueLayout: true, dialogueModeLabel: 'NVL', bgm: { changeType: 'delete', resourceId: 'm' }, hasSfx: true, hasChoices: true, hasConditional: true, hasUpdateVariable: true, hasSetNextLineConfig: true, hasControl: true, screenTransition: true, sectionTransition: true, characterSprites: { changeType: 'delete', items: [] } },
    { id: 'unknown', lineNumber: 9 },
  ];
  await reset({ decorations, fileUrl: true, width: 420 });
  await frames(4);
  const g = await page.evaluate(() => {
    const root = __editor.shadowRoot;
    const rows = [...root.querySelectorAll('.gutter.left .gutter-row')].map((r) => ({ id: r.dataset.lineId, number: r.querySelector('.line-number')?.textContent, avatar: r.querySelector('img')?.dataset.fileId ?? null }));
    const right = [...root.querySelectorAll('.gutter.right .gutter-row')].map((r) => ({ id: r.dataset.lineId, items: [...r.children].map((c) => c.dataset.preview), constrained: r.dataset.constrained ?? null, width: r.style.width }));
    const paragraphs = __doc.paragraphs().map((p) => p.style.paddingRight);
    return { left: root.querySelector('.gutter.left').getBoundingClientRect().width, rows, right, paragraphs };
  });
  assert.equal(g.left, 60);
  assert.deepEqual(g.rows, [{ id: 'l1', number: '1', avatar: 'f-avatar' }, { id: 'l2', number: '2', avatar: null }, { id: 'l3', number: '3', avatar: null }]);
  assert.deepEqual(g.right.map((r) => r.id), ['l1', 'l2']);
  assert.deepEqual(g.right[1].items, ['characterSprites', 'screenTransition', 'sectionTransition', 'dialogue', 'control', 'bgm', 'sfx', 'choices', 'conditional', 'updateVariable', 'setNextLineConfig']);
  const cap = 420 - 60 - 160;
  assert.equal(g.right[1].constrained, 'true');
  assert.equal(g.right[1].width, `${cap}px`);
  assert.equal(g.paragraphs[1], `${cap}px`);
  assert.equal(g.paragraphs[2], '0px');

  await page.evaluate(() => { __editor.showLineNumbers = false; });
  await frames(3);
  const hidden = await page.evaluate(() => ({
    left: __editor.shadowRoot.querySelector('.gutter.left').getBoundingClientRect().width,
    numbers: __editor.shadowRoot.querySelectorAll('.line-number').length,
    slots: __editor.shadowRoot.querySelectorAll('.speaker-slot').length,
  }));
  assert.deepEqual(hidden, { left: 26, numbers: 0, slots: 3 });

  // A width change settles within one extra render.
  const renders = await page.evaluate(async () => {
    let n = 0;
    const original = __editor._render.bind(__editor);
    __editor._render = () => { n++; original(); };
    __editor.style.width = '380px';
    __editor.lineDecorations = [...__editor.lineDecorations];
    await __doc.frames(8);
    __editor._render = original;
    return n;
  });
  assert.ok(renders <= 2, `renders after a width change: ${renders}`);
});

test('wrapper: context menus and the furigana dialog with its warnings', async () => {
  const deep = (selector, text) => page.evaluateHandle(([sel, want]) => {
    const walk = (root) => {
      for (const el of root.querySelectorAll('*')) {
        if (el.matches(sel) && (want === undefined || el.textContent.trim() === want)) return el;
        if (el.shadowRoot) { const f = walk(el.shadowRoot); if (f) return f; }
      }
      return null;
    };
    return walk(document.querySelector('tsln-global-ui').shadowRoot);
  }, [selector, text]);
  const menuItem = (label) => page.locator('tsln-dropdown-menu[data-menu="selection"] .item', { hasText: label });
  const menuLabels = () => page.evaluate(() => (__editor.selectionMenu.open ? __editor.selectionMenu.items.map((i) => i.label) : null));
  const rightClick = async (lineId, a, b) => {
    const at = await page.evaluate(([id, x, y]) => __doc.pointOf(id, x, y), [lineId, a, b]);
    await page.mouse.click(at.x, at.y, { button: 'right' });
    await frames(2);
  };
  const openFurigana = async (lineId, a, b) => {
    await page.evaluate(([id, x, y]) => { __editor.focusLine(id, x); __doc.select(id, x, id, y); }, [lineId, a, b]);
    await frames(1);
    await rightClick(lineId, a, b);
    await menuItem('Add furigana').click();
    await page.waitForFunction(() => __doc.dialogText().includes('Add/edit furigana'));
  };
  const fillAndSubmit = async (text) => {
    await page.waitForTimeout(50);
    await (await deep('[data-field-name="text"]')).evaluate((el) => el.shadowRoot.querySelector('input').focus());
    await page.keyboard.type(text);
    await (await deep('tsln-button', 'Submit')).evaluate((b) => b.shadowRoot.querySelector('button').click());
  };

  await page.evaluate(() => __doc.resetWrapper());
  await frames(2);
  await clear();

  // Events of the raw editor come out of the wrapper.
  await page.evaluate(() => __wrapper.focusLine({ lineId: 'l2', cursorPosition: 0 }));
  await page.keyboard.type('W');
  assert.equal((await events('scene-lines-changed')).length, 1);
  assert.equal(await page.evaluate(() => __wrapper.focusLine({ lineId: 'nope' })), false, 'unknown line ids give false');

  await openFurigana('l1', 0, 5);
  assert.deepEqual((await events('furigana-dialog-request')), [], 'the wrapper handles the request itself');
  await fillAndSubmit('   ');
  await page.waitForFunction(() => __doc.dialogText().includes('Furigana content and text style are required.'));
  await page.evaluate(() => __doc.closeDialogs());

  await openFurigana('l1', 0, 5);
  await fillAndSubmit('ruby');
  await page.waitForFunction(() => __doc.lines()[0].actions.dialogue.content[0].furigana !== undefined);
  assert.deepEqual((await page.evaluate(() => __doc.lines()))[0].actions.dialogue.content[0], { text: 'Hello', furigana: { text: 'ruby', textStyleId: 'ts-1' } });

  // The run with furigana offers edit and remove.
  await page.evaluate(() => __editor.focusLine('l1', 8));
  await rightClick('l1', 1, 2);
  assert.deepEqual(await menuLabels(), ['Add text style', 'Edit furigana', 'Remove furigana']);
  await menuItem('Remove furigana').click();
  await frames(1);
  assert.deepEqual((await page.evaluate(() => __doc.lines()))[0].actions.dialogue.content[0], { text: 'Hello world' });

  // A chip with a text style: edit and remove the style.
  await page.evaluate(() => __doc.resetWrapper([{ id: 'w1', sectionId: 's', actions: { dialogue: { content: [{ text: 'a ' }, { reference: { resourceId: 'v-name' }, textStyleId: 'ts-1' }] } } }]));
  await frames(2);
  await page.evaluate(() => __editor.focusLine('w1', 0));
  await rightClick('w1', 2, 6);
  assert.deepEqual(await menuLabels(), ['Change variable', 'Remove variable', 'Edit text style', 'Add furigana', 'Remove text style']);
  await menuItem('Change variable').click();
  await frames(1);
  assert.deepEqual(await menuLabels(), ['name', 'Narrator', 'score']);
  await menuItem('score').click();
  await frames(1);
  assert.deepEqual((await page.evaluate(() => __doc.lines()))[0].actions.dialogue.content[1], { reference: { resourceId: 'v-score' }, textStyleId: 'ts-1' });

  // Without text styles the dialog never opens and the text stays.
  await page.evaluate(() => __doc.resetWrapper(undefined, { textStyles: [] }));
  await frames(2);
  await page.evaluate(() => { __editor.focusLine('l1', 0); __doc.select('l1', 0, 'l1', 5); });
  await rightClick('l1', 0, 5);
  await menuItem('Add furigana').click();
  await page.waitForFunction(() => __doc.dialogText().includes('Create a text style before adding furigana.'));
  assert.equal(await page.evaluate(() => __doc.dialogText().includes('Add/edit furigana')), false);
  assert.deepEqual((await page.evaluate(() => __doc.lines()))[0].actions.dialogue.content, [{ text: 'Hello world' }]);
  await page.evaluate(() => __doc.closeDialogs());
});

test('typing in a long section: the typed paragraph grows and shrinks, rows follow, far paragraphs keep their place', async () => {
  const line = (id, text) => ({ id, actions: { dialogue: { content: [{ text }] } } });
  const long = 'A line long enough to wrap over three rows of this narrow editor, said slowly.';
  const lines = Array.from({ length: 400 }, (_, i) => line(`w${i}`, i === 390 ? long : `Line ${i}`));
  await reset({ width: 320 }, lines);
  await frames(3);
  const rowsMatch = () => page.evaluate(() => {
    const root = __editor.shadowRoot;
    const rows = new Map([...root.querySelectorAll('.gutter.left .gutter-row')].map((r) => [r.dataset.lineId, r]));
    const off = [];
    __doc.paragraphs().forEach((p, i) => {
      const row = rows.get(`w${i}`);
      if (row?.style.top !== `${p.offsetTop}px` || row?.style.minHeight !== `${Math.max(24, p.offsetHeight)}px`) off.push(i);
    });
    return off;
  });
  const height = (i) => page.evaluate((k) => __doc.paragraphs()[k].offsetHeight, i);
  const lastTop = () => page.evaluate(() => __doc.paragraphs()[399].offsetTop);
  const topBefore = await lastTop();
  assert.equal(await height(390), 72, 'the long line wraps to three rows');
  assert.deepEqual(await rowsMatch(), []);

  await caret('w10', 7);
  let typed = 0;
  while ((await height(10)) === 24 && typed < 60) {
    await page.keyboard.type('x');
    await frames(1);
    typed += 1;
    if (typed === 1) assert.equal(await page.evaluate(() => __doc.paragraphs()[10].dataset.qmwTyping), 'true', 'held while text is added');
  }
  await frames(2);
  assert.equal(await height(10), 48, `wrapped after ${typed} keys`);
  assert.equal(await lastTop(), topBefore + 24, 'the lines below moved down one row');
  assert.deepEqual(await rowsMatch(), []);
  for (let i = 0; i < typed; i += 1) await press('Backspace');
  await frames(3);
  assert.equal(await height(10), 24);
  assert.equal(await lastTop(), topBefore);
  assert.deepEqual(await rowsMatch(), []);
  assert.equal((await texts())[10], 'Line 10');

  // a far paragraph scrolled into view stands where its row says
  await page.evaluate(() => __doc.paragraphs()[395].scrollIntoView());
  await frames(3);
  assert.equal(await lastTop(), topBefore);
  assert.equal(await height(390), 72);
  assert.deepEqual(await rowsMatch(), []);
});
