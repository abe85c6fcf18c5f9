// The line action host and its editors in headless Chromium, on a page the
// host serves itself (--serve-test with --test-pages), over a project made
// from the built-in template: summary rows, the dialog, what each editor
// submits and refuses, nested hosts inside conditions and confirm dialogs,
// and Escape closing only the innermost dialog.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openFixtureSession } from './lib/fixtureSession.js';

// Ids of the built-in template.
const TITLE = 'Lukcr7B6aXJj';
const TITLE_SECTION = 'vYFSadbWE1wg';
const PROLOGUE = 's2ZCvYbVSVEH';
const PROLOGUE_SECTION = 'vVsBKgmCcNHX';
const CHOICE_LAYOUT = '8tAUiA4JKC41';
const CONFIRM_LAYOUT = 'w5dpfgGV4xv8';
const MENU_LAYOUT = 'PRN8EzMybKuk';
const CONTROL = 'U1EVdgKhbcoE';
const FADE = 'bAkqX8FQYtZ1';
const DOCS = 'https://quillmere.app/docs';

let session;
let page;
before(async () => {
  session = await openFixtureSession({ name: 'actions', entry: 'tests/e2e/fixtures/scene-actions/scene-actions-page.js', prefix: 'qz-actions' });
  page = session.page;
  await page.evaluate(([projectPath]) => window.qa.start('actionsTale', projectPath, [
    { id: 'score', type: 'variable', name: 'Score', variableType: 'number', scope: 'context', default: 0, value: 0 },
    { id: 'mood', type: 'variable', name: 'Mood', variableType: 'string', scope: 'context', default: 'calm', value: 'calm', isEnum: true, enumValues: ['calm', 'angry'] },
  ]), [session.projectPath]);
});
after(() => session?.close());

// ------------------------------------------------------------ helpers

const mount = (props) => page.evaluate((p) => { window.qa.mount(p); window.qa.log.length = 0; }, props);
const open = (mode, actions) => page.evaluate(([m, a]) => window.qa.host.transformedHandlers.open({ mode: m, ...(a ? { actions: a } : {}) }), [mode, actions]);
const events = (type) => page.evaluate((t) => window.qa.events.filter((e) => !t || e.type === t), type);
const alerts = () => page.evaluate(() => window.qa.log.filter((e) => e.kind === 'alert').map((e) => `${e.title}: ${e.message}`));
const clearLog = () => page.evaluate(() => { window.qa.log.length = 0; window.qa.events.length = 0; });
const rows = (scope = 'qmw-system-actions#stageHost') => page.locator(`${scope} [data-testid=action-row] .rowLabel`).allTextContents();

async function pick(scope, field, label) {
  const select = page.locator(`${scope} tsln-select[data-field-name="${field}"]`).first();
  await select.locator('[data-testid=select-button]').click();
  await select.locator('[role=option]', { hasText: label }).first().click();
}
const segment = (scope, field, label) => page.locator(`${scope} tsln-segmented-control[data-field-name="${field}"] .segment`, { hasText: label }).first().click();
const fill = (scope, field, text) => page.locator(`${scope} [data-field-name="${field}"] input`).first().fill(text);
const press = (scope, id) => page.locator(`${scope} #${id}`).first().click();

async function waitForEvents(type, n) {
  await page.waitForFunction(([t, count]) => window.qa.events.filter((e) => e.type === t).length >= count, [type, n]);
  return events(type);
}
async function waitForAlert(message) {
  await page.waitForFunction((m) => window.qa.log.some((e) => e.kind === 'alert' && e.message === m), message);
}
const editorOpen = (tag) => page.locator(tag).count().then((n) => n > 0);

// --------------------------------------------------------------- tests

test('the host: one key merged per submit, "Delete" only reported, help pages by mode, Escape and the chooser lists', async () => {
  await mount({ id: 'stageHost', actions: { nextLine: {}, saveSlot: { slotId: '1' } }, actionType: 'system', showSelected: true });
  assert.deepEqual(await rows(), ['Next Line', 'Save slot 1']);

  // A row opens its editor with the stored value; the submit merges one key and closes.
  await page.locator('qmw-system-actions [data-mode="saveSlot"]').click();
  assert.equal(await page.locator('qmw-command-line-save-slot [data-field-name="slotId"] input').inputValue(), '1');
  await fill('qmw-command-line-save-slot', 'slotId', '  7 ');
  await press('qmw-command-line-save-slot', 'submitButton');
  assert.deepEqual((await waitForEvents('actions-change', 1)).map((e) => e.detail), [{ saveSlot: { slotId: '7' } }]);
  assert.equal(await editorOpen('qmw-command-line-save-slot'), false);
  assert.deepEqual(await rows(), ['Next Line', 'Save slot 7']);

  // "Delete" reports the key; the rows stay until the owner passes new actions.
  await page.locator('qmw-system-actions [data-mode="nextLine"]').click({ button: 'right' });
  await page.locator('qmw-system-actions #rowMenu .item', { hasText: 'Delete' }).click();
  assert.deepEqual((await waitForEvents('action-delete', 1)).map((e) => e.detail), [{ actionType: 'nextLine' }]);
  assert.deepEqual(await rows(), ['Next Line', 'Save slot 7']);
  await page.evaluate(() => { window.qa.host.actions = { saveSlot: { slotId: '7' } }; });
  await page.waitForFunction(() => window.qa.host.shadowRoot.querySelectorAll('[data-testid=action-row]').length === 1);

  // The chooser of a system host: eight groups, 24 entries; the help page follows the mode.
  await press('qmw-system-actions', 'addActionButton');
  const chooser = page.locator('qmw-command-line-actions');
  assert.equal(await chooser.locator('.section').count(), 8);
  assert.equal(await chooser.locator('[data-testid=chooser-item]').count(), 24);
  await press('qmw-system-actions', 'helpFloatingButton');
  await chooser.locator('[data-action-id="19"]').click();
  await page.locator('qmw-command-line-rollback-by-offset').waitFor({ state: 'attached' });
  await press('qmw-system-actions', 'helpFloatingButton');
  const urls = await page.evaluate(() => window.qa.log.filter((e) => e.kind === 'openUrl').map((e) => e.url));
  assert.deepEqual(urls, [`${DOCS}/scene-editor/`, `${DOCS}/line-actions/next-line/`]);

  // "Actions" in the breadcrumb goes back to the chooser and clears the preview; Escape closes.
  await page.locator('qmw-command-line-rollback-by-offset tsln-breadcrumb #entry0').click();
  await chooser.waitFor({ state: 'attached' });
  await page.keyboard.press('Escape');
  await waitForEvents('close', 1);
  assert.equal(await editorOpen('qmw-command-line-actions'), false);
  const previews = await events('temporary-presentation-state-change');
  assert.ok(previews.length >= 2 && previews.every((e) => JSON.stringify(e.detail) === '{"presentationState":{}}'));
  // Escape with the dialog closed does nothing.
  await page.keyboard.press('Escape');
  assert.equal((await events('close')).length, 1);

  // A presentation host offers five groups and thirteen entries; a missing type warns and falls back.
  await mount({ id: 'stageHost', actions: {}, showSelected: true });
  await page.evaluate(() => { window.qa.warnings = []; const w = console.warn; console.warn = (...a) => { window.qa.warnings.push(a.join(' ')); w(...a); }; });
  await press('qmw-system-actions', 'addActionButton');
  assert.equal(await chooser.locator('.section').count(), 5);
  assert.equal(await chooser.locator('[data-testid=chooser-item]').count(), 13);
  assert.deepEqual(await page.evaluate(() => window.qa.warnings), ['[commandLineActions] Missing actionsType prop. Falling back to presentation actions.']);
});

test('the "scene-editor-left" dialog: three fixed layers beside the canvas; the overlay closes it', async () => {
  await mount({ id: 'stageHost', actions: {}, actionType: 'system', dialogVariant: 'scene-editor-left', dialogPanelWidth: 'calc((100vw - 64px) / 2)' });
  await open('actions');
  const layers = await page.evaluate(() => {
    const surface = window.qa.host.shadowRoot.querySelector('qmw-system-actions-dialog-surface').shadowRoot;
    const box = (sel) => {
      const el = surface.querySelector(sel);
      const r = el.getBoundingClientRect();
      const s = getComputedStyle(el);
      return { z: s.zIndex, left: r.left, top: r.top, width: r.width, bottom: innerHeight - r.bottom, pointer: s.pointerEvents, bg: s.backgroundColor };
    };
    return { viewport: innerWidth, overlay: box('.overlay'), band: box('.band'), panel: box('.panel') };
  });
  const panel = (layers.viewport - 64) / 2;
  assert.deepEqual([layers.overlay.z, layers.band.z, layers.panel.z], ['2000', '2001', '2002']);
  assert.deepEqual([layers.band.left, layers.band.width, layers.band.pointer, layers.band.bg], [64, panel, 'none', 'rgba(0, 0, 0, 0.42)']);
  assert.deepEqual([layers.panel.left, layers.panel.top, layers.panel.bottom, layers.panel.width], [96, 32, 32, panel - 64]);
  assert.ok(await editorOpen('qmw-command-line-actions'));
  await page.mouse.click(layers.viewport - 20, 300);
  await waitForEvents('close', 1);
  assert.equal(await editorOpen('qmw-command-line-actions'), false);
});

test('the small editors: what each submits, and the mends of next line config and rollback', async () => {
  await mount({ id: 'stageHost', actions: {}, actionType: 'system', currentSceneId: TITLE });
  // [mode, element, steps, expected submitted object]
  const cases = [
    ...[['nextLine', 'next-line'], ['toggleAutoMode', 'toggle-auto-mode'], ['toggleSkipMode', 'toggle-skip-mode'], ['startSkipMode', 'start-skip-mode'],
      ['stopSkipMode', 'stop-skip-mode'], ['toggleDialogueUI', 'toggle-dialogue-ui'], ['hideConfirmDialog', 'hide-confirm-dialog'], ['popOverlay', 'pop-overlay']]
      .map(([mode, tag]) => [mode, `qmw-command-line-${tag}`, async () => {}, { [mode]: {} }]),
    ['saveSlot', 'qmw-command-line-save-slot', (s) => fill(s, 'slotId', '   '), { saveSlot: {} }],
    ['loadSlot', 'qmw-command-line-load-slot', (s) => fill(s, 'slotId', '${slot.slotId}'), { loadSlot: { slotId: '${slot.slotId}' } }],
    ['rollbackByOffset', 'qmw-command-line-rollback-by-offset', (s) => fill(s, 'offset', '2'), { rollbackByOffset: { offset: -1 } }],
    ['rollbackByOffset', 'qmw-command-line-rollback-by-offset', (s) => fill(s, 'offset', '-0.5'), { rollbackByOffset: { offset: -1 } }],
    ['rollbackByOffset', 'qmw-command-line-rollback-by-offset', (s) => fill(s, 'offset', '-3.7'), { rollbackByOffset: { offset: -3 } }],
    ['control', 'qmw-command-line-control', (s) => pick(s, 'resourceId', 'Default Control'), { control: { resourceType: 'control', resourceId: CONTROL } }],
    ['pushOverlay', 'qmw-command-line-push-overlay', (s) => pick(s, 'resourceId', 'Menu Page'), { pushOverlay: { resourceId: MENU_LAYOUT } }],
    ['setNextLineConfig', 'qmw-command-line-set-next-line-config', async (s) => {
      await segment(s, 'autoEnabled', 'Yes');
      await fill(s, 'autoDelay', '0');
    }, { setNextLineConfig: { applyMode: 'singleLine', manual: { enabled: true }, auto: { enabled: true, trigger: 'fromComplete', delay: 1000 } } }],
    ['setNextLineConfig', 'qmw-command-line-set-next-line-config', async (s) => {
      await segment(s, 'applyMode', 'Persistent');
      await segment(s, 'autoEnabled', 'Yes');
      await segment(s, 'autoTrigger', 'Line Start');
      await fill(s, 'autoDelay', '-250');
    }, { setNextLineConfig: { applyMode: 'persistent', manual: { enabled: true }, auto: { enabled: true, trigger: 'fromStart', delay: 1000 } } }],
    ['setNextLineConfig', 'qmw-command-line-set-next-line-config', async (s) => {
      await segment(s, 'manualEnabled', 'No');
      await segment(s, 'autoEnabled', 'Yes');
      await fill(s, 'autoDelay', '2500');
    }, { setNextLineConfig: { applyMode: 'singleLine', manual: { enabled: false }, auto: { enabled: true, trigger: 'fromComplete', delay: 2500 } } }],
    ['incrementSaveLoadPagination', 'qmw-command-line-runtime-action', async () => {}, { incrementSaveLoadPagination: {} }],
    ['setMuteAll', 'qmw-command-line-runtime-action', (s) => pick(s, 'value', 'True'), { setMuteAll: { value: true } }],
    ['setMenuPage', 'qmw-command-line-runtime-action', (s) => segment(s, 'valueSource', 'Current Value'), { setMenuPage: { value: '_event.value' } }],
  ];
  for (const [mode, tag, steps, expected] of cases) {
    await clearLog();
    await open(mode, {});
    await page.locator(tag).waitFor({ state: 'attached' });
    await steps(tag);
    await press(tag, 'submitButton');
    const [change] = await waitForEvents('actions-change', 1);
    assert.deepEqual(change.detail, expected, `${mode}`);
  }
  assert.deepEqual(await alerts(), []);

  // Push overlay without a layout emits nothing and stays open.
  await clearLog();
  await open('pushOverlay', {});
  await press('qmw-command-line-push-overlay', 'submitButton');
  await page.waitForTimeout(200);
  assert.deepEqual(await events('actions-change'), []);
  assert.ok(await editorOpen('qmw-command-line-push-overlay'));
});

test('the runtime action editor: "Set To" switches between the event value and a specific value', async () => {
  await mount({ id: 'stageHost', actions: { setSoundVolume: { value: '_event.value' } }, actionType: 'system', showSelected: true });
  assert.deepEqual(await rows(), ['Set Sound Volume: Current Value']);
  await page.locator('qmw-system-actions [data-mode="setSoundVolume"]').click();
  const s = 'qmw-command-line-runtime-action';
  await page.locator(`${s} tsln-segmented-control[data-field-name="valueSource"]`).waitFor({ state: 'attached' });
  const pressed = () => page.locator(`${s} tsln-segmented-control[data-field-name="valueSource"] .segment[aria-pressed="true"]`).textContent();
  assert.equal((await pressed()).trim(), 'Current Value');
  assert.equal(await page.locator(`${s} [data-field-name="value"]`).count(), 0);
  assert.equal(await page.locator(`${s} #submitButton`).textContent(), 'Submit');
  await segment(s, 'valueSource', 'Specific Value');
  await page.locator(`${s} [data-field-name="value"] input`).waitFor({ state: 'attached' });
  assert.equal(await page.locator(`${s} [data-field-name="value"] input`).inputValue(), '500');
  await fill(s, 'value', '320');
  // a redraw hands the stored action again (a fresh copy): what the author set stays until Submit
  await page.locator(s).first().evaluate((el) => { el.action = { value: '_event.value' }; });
  assert.equal(await page.locator(`${s} [data-field-name="value"] input`).inputValue(), '320');
  await press(s, 'submitButton');
  assert.deepEqual((await waitForEvents('actions-change', 1)).map((e) => e.detail), [{ setSoundVolume: { value: 320 } }]);
  assert.deepEqual(await rows(), ['Set Sound Volume: 320']);
});

test('section transition and reset story: the scene of the line, the three warnings, and a missing section', async () => {
  await mount({ id: 'stageHost', actions: { resetStoryAtSection: { sectionId: 'goneSection' } }, actionType: 'system', currentSceneId: TITLE, showSelected: true });
  const s = 'qmw-command-line-section-transition';
  await open('sectionTransition');
  await page.locator(`${s} tsln-select[data-field-name="sectionId"]`).waitFor({ state: 'attached' });
  assert.equal((await page.locator(`${s} tsln-select[data-field-name="sceneId"] [data-testid=select-button] .label`).textContent()).trim(), 'Title');
  await press(s, 'submitButton');
  await waitForAlert('Please select a section');
  await pick(s, 'sectionId', 'Section 1');
  await pick(s, 'sceneId', 'Prologue');
  await press(s, 'submitButton');
  await waitForAlert('Please select a valid section for selected scene');
  assert.deepEqual(await events('actions-change'), []);
  await pick(s, 'sectionId', 'Section 1');
  await pick(s, 'transitionAnimationId', 'Fade 1s');
  await press(s, 'submitButton');
  assert.deepEqual((await waitForEvents('actions-change', 1)).map((e) => e.detail),
    [{ sectionTransition: { sceneId: PROLOGUE, sectionId: PROLOGUE_SECTION, screen: { animations: { resourceId: FADE } } } }]);
  assert.deepEqual(await alerts(), ['Warning: Please select a section', 'Warning: Please select a valid section for selected scene']);

  await clearLog();
  const r = 'qmw-command-line-reset-story-at-section';
  await page.locator('qmw-system-actions [data-mode="resetStoryAtSection"]').click();
  await page.locator(`${r} tsln-select[data-field-name="sectionId"]`).waitFor({ state: 'attached' });
  assert.equal((await page.locator(`${r} tsln-select[data-field-name="sectionId"] [data-testid=select-button] .label`).textContent()).trim(), 'Missing section (goneSection)');
  await press(r, 'submitButton');
  await waitForAlert('Please select a valid section for selected scene');
  await pick(r, 'sectionId', 'Section 1');
  await press(r, 'submitButton');
  assert.deepEqual((await waitForEvents('actions-change', 1)).map((e) => e.detail), [{ resetStoryAtSection: { sectionId: TITLE_SECTION } }]);
});

test('choices: the warnings of an option, one "Continue" option, deleting the last one does nothing', async () => {
  await mount({ id: 'stageHost', actions: {}, actionType: 'presentation', showSelected: true });
  await open('choice');
  const s = 'qmw-command-line-choices';
  await press(s, 'addChoice');
  await press(s, 'saveChoice');
  await waitForAlert('Choice content cannot be empty');
  await fill(s, 'content', 'Go left');
  await segment(s, 'actionType', 'Move to Section');
  await press(s, 'saveChoice');
  await waitForAlert('Please select a scene');
  await segment(s, 'actionType', 'Continue');
  await press(s, 'saveChoice');
  await page.locator(`${s} [data-testid=choice-row]`).first().waitFor({ state: 'attached' });
  await page.locator(`${s} [data-testid=choice-row]`).first().click({ button: 'right' });
  await page.locator(`${s} #rowMenu .item`, { hasText: 'Delete' }).click();
  assert.deepEqual(await page.locator(`${s} [data-testid=choice-row]`).allTextContents(), ['Go left']);
  const previews = await events('temporary-presentation-state-change');
  assert.ok(previews.some((e) => e.detail.presentationState?.choice?.items?.[0]?.content === 'Go left'));
  await press(s, 'submitButton');
  assert.deepEqual((await waitForEvents('actions-change', 1)).map((e) => e.detail),
    [{ choice: { items: [{ content: 'Go left', events: { click: { actions: { nextLine: {} } } } }], resourceId: CHOICE_LAYOUT } }]);
  assert.deepEqual(await alerts(), ['Warning: Choice content cannot be empty', 'Warning: Please select a scene']);
  assert.deepEqual(await rows('qmw-system-actions'), ['Choices']);
});

test('update variable: a refused value, then the written operation', async () => {
  await mount({ id: 'stageHost', actions: {}, actionType: 'system', showSelected: true });
  await open('updateVariable');
  const s = 'qmw-command-line-update-variable';
  assert.equal(await page.locator(`${s} #submitButton`).getAttribute('disabled'), '');
  await press(s, 'addOperation');
  await pick(s, 'variableId', 'Score');
  await pick(s, 'op', 'Multiply by');
  await fill(s, 'value', '');
  await press(s, 'saveOperation');
  await waitForAlert('Variable operation value is invalid.');
  await fill(s, 'value', '3');
  await press(s, 'saveOperation');
  assert.deepEqual(await page.locator(`${s} [data-testid=operation-row]`).allTextContents(), ['Score: Multiply by 3']);
  await press(s, 'submitButton');
  const [change] = await waitForEvents('actions-change', 1);
  assert.deepEqual(change.detail.updateVariable.operations, [{ variableId: 'score', op: 'multiply', value: 3 }]);
  assert.equal(typeof change.detail.updateVariable.id, 'string');
  assert.deepEqual(await rows(), ['Score *3']);
});

test('confirm dialog: the nested chooser without its own group, confirm actions written, no cancel actions', async () => {
  await mount({ id: 'stageHost', actions: {}, actionType: 'system', showSelected: true });
  await open('showConfirmDialog');
  const s = 'qmw-command-line-show-confirm-dialog';
  await page.locator(`${s} #confirmRow`).click();
  const nested = `${s} qmw-system-actions`;
  await press(nested, 'addActionButton');
  const groups = await page.locator(`${nested} qmw-command-line-actions .section`).allTextContents();
  assert.deepEqual(groups, ['Story', 'Dialogue', 'Layers', 'Logic', 'Save / Load', 'Sound', 'Menu']);
  await page.locator(`${nested} qmw-command-line-actions [data-action-id="12"]`).click();
  await press(`${nested} qmw-command-line-next-line`, 'submitButton');
  await page.locator(`${nested} [data-mode="nextLine"]`).waitFor({ state: 'attached' });
  assert.deepEqual(await events('actions-change'), []);
  await press(nested, 'embeddedCloseButton');
  assert.equal((await page.locator(`${s} #confirmRow .sub`).textContent()).trim(), '1 action(s)');
  assert.equal((await page.locator(`${s} #cancelRow .sub`).textContent()).trim(), 'Default hide only');
  await press(s, 'submitButton');
  assert.deepEqual((await waitForEvents('actions-change', 1)).map((e) => e.detail),
    [{ showConfirmDialog: { resourceId: CONFIRM_LAYOUT, confirmActions: { nextLine: {} } } }]);
});

test('conditional: branch warnings, nested choosers, a branch\'s submit stays inside, Escape closes only the innermost dialog', async () => {
  await mount({ id: 'stageHost', actions: { conditional: { branches: [{ when: 'variables.score > 2', actions: {} }] } }, actionType: 'system', showSelected: true });
  assert.deepEqual(await rows(), ['Conditional: 1 branch']);
  await page.locator('qmw-system-actions [data-mode="conditional"]').click();
  const s = 'qmw-command-line-conditional';
  await page.locator(`${s} [data-testid=branch-row]`).first().waitFor({ state: 'attached' });
  assert.match(await page.locator(`${s} [data-testid=branch-row]`).first().textContent(), /^Unsupported expression condition/);

  // A new branch on a number variable refuses an empty value.
  await press(s, 'addBranch');
  assert.equal(await page.locator(`${s} #saveBranch`).getAttribute('disabled'), '');
  await pick(s, 'variableId', 'Score');
  await fill(s, 'value', '');
  await press(s, 'saveBranch');
  await waitForAlert('Condition comparison value is invalid.');
  await fill(s, 'value', '7');

  // Inside a branch only three kinds can be added.
  const nested = `${s} qmw-system-actions`;
  await press(nested, 'addActionButton');
  assert.deepEqual(await page.locator(`${nested} qmw-command-line-actions [data-testid=chooser-item]`).allTextContents(),
    ['Section Transition', 'Reset Story At Section', 'Update Variable']);
  await page.locator(`${nested} qmw-command-line-actions [data-action-id="10"]`).click();
  const transition = `${nested} qmw-command-line-section-transition`;
  await page.locator(`${transition} tsln-select[data-field-name="sectionId"]`).waitFor({ state: 'attached' });

  // Escape closes the branch's dialog only: the conditional and its unsaved branch stay.
  await page.keyboard.press('Escape');
  await page.locator(transition).waitFor({ state: 'detached' });
  assert.ok(await editorOpen(s));
  assert.deepEqual(await events('close'), []);
  assert.equal(await page.locator(`${s} [data-field-name="value"] input`).inputValue(), '7');

  // The branch's submit changes only the nested host.
  await press(nested, 'addActionButton');
  await page.locator(`${nested} qmw-command-line-actions [data-action-id="10"]`).click();
  await page.locator(`${transition} tsln-select[data-field-name="sectionId"]`).waitFor({ state: 'attached' });
  await pick(transition, 'sceneId', 'Title');
  await pick(transition, 'sectionId', 'Section 1');
  await press(transition, 'submitButton');
  await page.locator(`${nested} [data-mode="sectionTransition"]`).waitFor({ state: 'attached' });
  assert.deepEqual(await rows(nested), ['Title - Section 1']);
  assert.deepEqual(await events('actions-change'), []);
  await press(s, 'saveBranch');

  // A default branch, then the whole conditional.
  await press(s, 'addDefault');
  await press(s, 'saveBranch');
  assert.deepEqual((await page.locator(`${s} [data-testid=branch-row] div:first-child`).allTextContents()),
    ['Unsupported expression condition', 'Score Equals 7', 'Default']);
  await press(s, 'submitButton');
  const [change] = await waitForEvents('actions-change', 1);
  assert.deepEqual(change.detail, { conditional: { branches: [
    { when: 'variables.score > 2', actions: {} },
    { when: { eq: [{ var: 'variables.score' }, 7] }, actions: { sectionTransition: { sceneId: TITLE, sectionId: TITLE_SECTION } } },
    { actions: {} },
  ] } });
  assert.deepEqual(await alerts(), ['Warning: Condition comparison value is invalid.']);
  assert.deepEqual(await rows(), ['Conditional: 2 branches + default']);
});

// ------------------------------------------------------------ hostile text

// Names and texts that look like template syntax: every form lists and keeps them as typed.
const HOSTILE = ['#{1}', '${now()}', '\\${x}', '#{', '}'];

async function optionLabels(scope, field) {
  const select = page.locator(`${scope} tsln-select[data-field-name="${field}"]`).first();
  await select.waitFor({ state: 'attached' });
  return select.locator('[role=option] .label').allTextContents();
}
const exactly = (text) => new RegExp(`^\\s*${text.replace(/[\\^$.*+?()[\]{}|]/g, '\\$&')}\\s*$`);
async function pickExactly(scope, field, label) {
  const select = page.locator(`${scope} tsln-select[data-field-name="${field}"]`).first();
  await select.locator('[data-testid=select-button]').click();
  await select.locator('[role=option]', { hasText: exactly(label) }).first().click();
}
async function assertListsAll(scope, field, what) {
  const labels = await optionLabels(scope, field);
  for (const name of HOSTILE) assert.ok(labels.includes(name), `${what}: ${JSON.stringify(name)} among ${JSON.stringify(labels)}`);
}

test('hostile names and texts: every action editor and the scene map\'s forms list them and keep them as typed', async () => {
  const ids = await page.evaluate(async ({ names, prologue }) => {
    const ps = window.qa.projectService;
    const must = async (what, run) => {
      const r = await run();
      if (r && r.valid === false) throw new Error(`${what}: ${JSON.stringify(r.error)}`);
      return r;
    };
    const scenes = [];
    const sections = [];
    for (const [i, name] of names.entries()) {
      scenes.push(await must('scene', () => ps.createSceneItem({ data: { type: 'scene', name } })));
      sections.push(await must('section', () => ps.createSectionItem({ sceneId: prologue, name })));
      await must('character', () => ps.createCharacter({ data: { type: 'character', name } }));
      await must('transform', () => ps.createTransform({ data: { type: 'transform', name, x: 0, y: 0, scaleX: 1, scaleY: 1, anchorX: 0, anchorY: 0, rotation: 0 } }));
      await must('color', () => ps.createColor({ data: { type: 'color', name, hex: '#FFFFFF' } }));
      await must('animation', () => ps.createAnimation({ data: { type: 'animation', name, animation: { type: 'transition', next: { tween: { alpha: { initialValue: 0, keyframes: [{ value: 1, duration: 100, easing: 'linear' }] } } } } } }));
      await must('variable', () => ps.createVariable({ variableId: `hostile${i}`, data: { type: 'variable', name, variableType: 'string', scope: 'context', default: names[0], value: names[0], isEnum: true, enumValues: names } }));
      for (const layoutType of ['dialogue-adv', 'choice', 'confirmDialog', 'general']) await must(`${layoutType} layout`, () => ps.createLayoutItem({ name, layoutType }));
      await must('control', () => ps.createControlItem({ name }));
    }
    return { scenes, sections };
  }, { names: HOSTILE, prologue: PROLOGUE });

  // Dialogue box: layouts and speakers listed; a typed speaker name is submitted as typed.
  await mount({ id: 'stageHost', actions: {}, actionType: 'presentation', currentSceneId: PROLOGUE, showSelected: true });
  const d = 'qmw-command-line-dialogue-box';
  await open('dialogue', {});
  await assertListsAll(d, 'resourceId', 'dialogue layouts');
  await assertListsAll(d, 'characterId', 'speakers');
  await segment(d, 'customCharacterName', 'Yes');
  await fill(d, 'characterName', HOSTILE[0]);
  await press(d, 'submitButton');
  const [dialogue] = await waitForEvents('actions-change', 1);
  assert.equal(dialogue.detail.dialogue.character.name, HOSTILE[0]);

  // Choices: layouts, and an option's scene, section and transition lists; its typed content kept.
  await clearLog();
  const c = 'qmw-command-line-choices';
  await open('choice', {});
  await assertListsAll(c, 'resourceId', 'choice layouts');
  await press(c, 'addChoice');
  await fill(c, 'content', HOSTILE[1]);
  await segment(c, 'actionType', 'Move to Section');
  await assertListsAll(c, 'sceneId', 'choice scenes');
  await pick(c, 'sceneId', 'Prologue');
  await assertListsAll(c, 'sectionId', 'choice sections');
  await assertListsAll(c, 'transitionAnimationId', 'choice transitions');
  await pickExactly(c, 'sectionId', HOSTILE[3]);
  await press(c, 'saveChoice');
  await page.locator(`${c} [data-testid=choice-row]`).first().waitFor({ state: 'attached' });
  assert.deepEqual(await page.locator(`${c} [data-testid=choice-row]`).allTextContents(), [HOSTILE[1]]);
  await press(c, 'submitButton');
  const [choice] = await waitForEvents('actions-change', 1);
  assert.deepEqual(choice.detail.choice.items[0], { content: HOSTILE[1], events: { click: { actions: { sectionTransition: { sceneId: PROLOGUE, sectionId: ids.sections[3] } } } } });

  // Section transition and reset story: scenes and sections; the summary row names them as typed.
  await mount({ id: 'stageHost', actions: {}, actionType: 'system', currentSceneId: PROLOGUE, showSelected: true });
  const t = 'qmw-command-line-section-transition';
  await open('sectionTransition', {});
  await assertListsAll(t, 'sceneId', 'transition scenes');
  await assertListsAll(t, 'sectionId', 'transition sections');
  await assertListsAll(t, 'transitionAnimationId', 'transitions');
  await pickExactly(t, 'sectionId', HOSTILE[2]);
  await press(t, 'submitButton');
  await waitForEvents('actions-change', 1);
  assert.deepEqual(await rows(), [HOSTILE[2]]);
  const r = 'qmw-command-line-reset-story-at-section';
  await open('resetStoryAtSection', {});
  await assertListsAll(r, 'sceneId', 'reset scenes');
  await pick(r, 'sceneId', 'Prologue');
  await assertListsAll(r, 'sectionId', 'reset sections');

  // Control, overlay and confirm dialog layouts; screen transitions.
  for (const [mode, tag, what] of [['control', 'qmw-command-line-control', 'controls'], ['pushOverlay', 'qmw-command-line-push-overlay', 'overlay layouts'],
    ['showConfirmDialog', 'qmw-command-line-show-confirm-dialog', 'confirm layouts']]) {
    await open(mode, {});
    await assertListsAll(tag, 'resourceId', what);
  }
  // The slot editors' own hint keeps its "${slot.slotId}".
  await open('saveSlot', {});
  await page.locator('qmw-command-line-save-slot [data-field-name="slotId"]').first().waitFor({ state: 'attached' });
  assert.ok((await page.locator('qmw-command-line-save-slot tsln-form .description').allTextContents())
    .includes('Leave empty for auto, or use a fixed value like 1, ${slot.slotId}, or _event.slotId'));

  // Update variable and conditional: variable names and enum values.
  const u = 'qmw-command-line-update-variable';
  await open('updateVariable', {});
  await press(u, 'addOperation');
  await assertListsAll(u, 'variableId', 'update variables');
  await pickExactly(u, 'variableId', HOSTILE[4]);
  await pick(u, 'op', 'Set to');
  await assertListsAll(u, 'value', 'update enum values');
  const k = 'qmw-command-line-conditional';
  await open('conditional', { conditional: { branches: [] } });
  await press(k, 'addBranch');
  await assertListsAll(k, 'variableId', 'condition variables');
  await pickExactly(k, 'variableId', HOSTILE[4]);
  await assertListsAll(k, 'value', 'condition enum values');

  // Stage editors: colours, transforms and animations.
  await mount({ id: 'stageHost', actions: {}, actionType: 'presentation', currentSceneId: PROLOGUE, showSelected: true });
  const b = 'qmw-command-line-background';
  await open('background', {});
  for (const field of ['colorId', 'transformId', 'animationId']) await assertListsAll(b, field, `background ${field}`);
  const sc = 'qmw-command-line-screen';
  await open('screen', {});
  await assertListsAll(sc, 'transitionAnimationId', 'screen transitions');

  // The scene map's forms: the create form's folders and the move form's scenes.
  for (const [kind, field] of [['createScene', 'folderId'], ['moveSection', 'sceneId']]) {
    await page.evaluate(([k, names]) => window.qa.mountSceneMapForm(k, names), [kind, HOSTILE]);
    await assertListsAll('#sceneMapForm', field, `scene map ${kind}`);
  }
  assert.deepEqual(await alerts(), []);
});
