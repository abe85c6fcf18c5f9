import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildDomainState } from '../../project/model/domainState.js';
import {
  Held, buildProjectData, selectCommittedScene, selectDeadEndSectionIds, selectNextLineId, selectPreviousLineId, selectProjectData, selectScene, selectSectionTransitionsDAG,
} from './selectors.js';
import {
  actionsAfterDelete, buildNewSectionActions, cloneActionsPayload, deleteLine, dialogueForCharacterShortcut, moveSectionRefusal, sectionMenuItems,
} from './operations.js';

const text = (value, extra = {}) => ({ dialogue: { content: [{ text: value, ...extra }] } });
const lines = (entries) => ({
  items: Object.fromEntries(entries.map(([id, actions]) => [id, { actions }])),
  tree: entries.map(([id]) => ({ id })),
});

// Scene "s1" with two sections (a folder between them), and a second scene.
function repository() {
  return {
    project: { resolution: { width: 1280, height: 720 } },
    story: { initialSceneId: 's1' },
    scenes: {
      items: {
        s1: {
          type: 'scene', name: 'Prologue', initialSectionId: 'b',
          sections: {
            items: {
              a: { name: 'A', lines: lines([['l1', text('one', { textStyle: { color: 'red' }, textStyleSegmentId: 'x' })], ['l2', { ...text('two'), sectionTransition: { sectionId: 'b' } }]]) },
              f: { type: 'folder', name: 'folder' },
              b: {
                name: 'B',
                lines: lines([['l3', { conditional: { when: { sectionTransition: { sectionId: 'a' } }, branches: [{ actions: { resetStoryAtSection: { sectionId: 'a' } } }] } }]]),
              },
            },
            tree: [{ id: 'a' }, { id: 'f', children: [] }, { id: 'b' }],
          },
        },
        s2: { type: 'scene', name: 'Other', sections: { items: { c: { name: 'C', lines: lines([]) } }, tree: [{ id: 'c' }] } },
      },
      tree: [{ id: 's1' }, { id: 's2' }],
    },
  };
}

const stateWith = (overrides = {}) => {
  const repo = overrides.repo ?? repository();
  return {
    sceneId: 's1', selectedSectionId: 'a', repositoryState: new Held(repo), domainState: new Held(overrides.domain ?? buildDomainState({ repositoryState: repo })),
    draftSection: undefined, ...overrides.state,
  };
};

test('the committed scene comes from the domain state, else from the repository tree', () => {
  const cases = [
    ['domain', stateWith()],
    ['repository (domain lacks the scene)', stateWith({ domain: {} })],
  ];
  for (const [name, state] of cases) {
    const scene = selectCommittedScene({ state });
    assert.deepEqual(scene.sections.map((s) => [s.id, s.lines.map((l) => l.id)]), [['a', ['l1', 'l2']], ['b', ['l3']]], name);
    assert.equal(scene.initialSectionId, 'b', name);
  }
  assert.equal(selectCommittedScene({ state: { ...stateWith(), sceneId: undefined } }), null);
  assert.equal(selectCommittedScene({ state: { ...stateWith(), sceneId: 'missing' } }), null);
});

test('neighbours at the ends are the line itself; the draft replaces the section\'s lines', () => {
  const state = stateWith({ state: { draftSection: { sceneId: 's1', sectionId: 'a', lines: [{ id: 'l1', actions: text('x') }, { id: 'n', actions: text('') }, { id: 'l2', actions: text('two') }], dirty: true } } });
  assert.deepEqual(selectScene({ state }).sections[0].lines.map((l) => l.id), ['l1', 'n', 'l2']);
  const table = [['l1', 'l1', 'n'], ['n', 'l1', 'l2'], ['l2', 'n', 'l2'], ['nope', undefined, undefined]];
  for (const [id, previous, next] of table) {
    assert.equal(selectPreviousLineId({ state }, id), previous, `previous of ${id}`);
    assert.equal(selectNextLineId({ state }, id), next, `next of ${id}`);
  }
});

test('project data: the draft applied, inline styles stripped, typed template text literal', () => {
  const draft = { sceneId: 's1', sectionId: 'a', dirty: true, lines: [{ id: 'l1', actions: text('${1+1} #{x}', { textStyle: { bold: true } }) }] };
  const data = selectProjectData({ state: stateWith({ state: { draftSection: draft } }) });
  // escaped for the engine's template passes, so the preview shows it as typed
  assert.deepEqual(data.story.scenes.s1.sections.a.lines.map((l) => l.actions.dialogue.content), [[{ text: '\\${1+1} \\#{x}' }]]);
  const plain = selectProjectData({ state: stateWith() });
  assert.deepEqual(plain.story.scenes.s1.sections.a.lines[0].actions.dialogue.content, [{ text: 'one' }]);
  const noResolution = repository();
  delete noResolution.project.resolution;
  assert.throws(() => selectProjectData({ state: stateWith({ repo: noResolution }) }), /project resolution is required.*width and height/i);
});

test('the section graph takes transitions and resets anywhere in a line, except under when', () => {
  const dag = selectSectionTransitionsDAG({ state: stateWith() });
  assert.deepEqual(dag.nodes.map((n) => [n.id, n.sceneName, n.sectionName]), [['a', 'Prologue', 'A'], ['b', 'Prologue', 'B']]);
  assert.deepEqual(dag.edges, [{ from: 'a', to: 'b', type: 'section', lineId: 'l2' }, { from: 'b', to: 'a', type: 'section', lineId: 'l3' }]);
  assert.deepEqual(dag.adjacencyList.a.outgoing.map((e) => e.to), ['b']);
  assert.deepEqual(dag.adjacencyList.a.incoming.map((e) => e.from), ['b']);
});

test('speaker shortcut: "0" removes, a digit sets the first character with that shortcut, else nothing', () => {
  const repo = {
    characters: {
      items: { f: { type: 'folder' }, c1: { type: 'character', shortcut: ' 1 ' }, c2: { type: 'character', shortcut: 1 }, c3: { type: 'character', shortcut: '2' } },
      tree: [{ id: 'f', children: [{ id: 'c1' }] }, { id: 'c2' }, { id: 'c3' }],
    },
  };
  const table = [
    [{ content: [{ text: 'x' }] }, '0', undefined],
    [{ characterId: 'c3', content: [{ text: 'x' }], mode: 'adv' }, '0', { mode: 'adv' }],
    [{ content: [{ text: 'x' }] }, '1', { characterId: 'c1' }],
    [{ characterId: 'c1' }, '1', undefined],
    [{}, '3', undefined],
  ];
  for (const [dialogue, digit, expected] of table) assert.deepEqual(dialogueForCharacterShortcut(dialogue, digit, repo), expected, `${JSON.stringify(dialogue)} + ${digit}`);
});

test('State panel deletion per kind: cleared kinds stay as their empty form, others go', () => {
  const actions = { dialogue: { content: [{ text: 'x' }] }, visual: { items: [1] }, character: { items: [1] }, background: { resourceId: 'b' }, bgm: { resourceId: 'm' }, control: { resourceId: 'c' }, sfx: { items: [1] } };
  const table = [['dialogue', { clear: true }], ['visual', { items: [] }], ['character', { items: [] }], ['background', {}], ['bgm', {}], ['control', {}], ['sfx', undefined]];
  for (const [kind, expected] of table) {
    const out = actionsAfterDelete(actions, kind);
    assert.deepEqual(out[kind], expected, kind);
    assert.equal(Object.hasOwn(out, kind), expected !== undefined, kind);
  }
  assert.deepEqual(actions.visual, { items: [1] }, 'the line\'s actions are untouched');
});

test('new section actions: inherited state with an emptied dialogue, else the defaults with the first layout and control', () => {
  const repo = {
    layouts: { items: { n: { layoutType: 'dialogue-nvl' }, a1: { layoutType: 'dialogue-adv' }, a2: { layoutType: 'dialogue-adv' } }, tree: [{ id: 'n' }, { id: 'a1' }, { id: 'a2' }] },
    controls: { items: { k: { type: 'control' } }, tree: [{ id: 'k' }] },
  };
  const defaults = { dialogue: { mode: 'adv', content: [{ text: '' }], ui: { resourceId: 'a1' } }, control: { resourceId: 'k', resourceType: 'control' } };
  const table = [
    [{ background: { resourceId: 'bg' }, dialogue: { characterId: 'c', content: [{ text: 'old' }] } }, true, { background: { resourceId: 'bg' }, dialogue: { characterId: 'c', content: [{ text: '' }] } }],
    [{ dialogue: { clear: true } }, true, { dialogue: { clear: true } }],
    [{ background: undefined }, true, defaults],
    [{ background: { resourceId: 'bg' } }, false, defaults],
  ];
  for (const [presentationState, inherit, expected] of table) assert.deepEqual(buildNewSectionActions({ repository: repo, presentationState, inherit }), expected);
  assert.deepEqual(buildNewSectionActions({ repository: {}, presentationState: {}, inherit: true }), { dialogue: { mode: 'adv', content: [{ text: '' }] } });
});

test('payloads that cannot be cloned are named by path, breadth first, at most five', () => {
  assert.deepEqual(cloneActionsPayload({ dialogue: { content: [{ text: 'x' }] } }), { ok: true, value: { dialogue: { content: [{ text: 'x' }] } } });
  const bad = { a: { deep: { fn() {} } }, b: [1, () => {}], c: Symbol('s') };
  assert.deepEqual(cloneActionsPayload(bad), { ok: false, paths: ['$.c', '$.b[1]', '$.a.deep.fn'] });
  const many = Object.fromEntries(Array.from({ length: 8 }, (_, i) => [`k${i}`, () => i]));
  assert.equal(cloneActionsPayload(many).paths.length, 5);
});

test('section menu, line deletion and move refusals', () => {
  assert.deepEqual(sectionMenuItems({ sectionCount: 1, otherSceneCount: 1 }).map((i) => i.value), ['edit-section', 'duplicate-section']);
  assert.deepEqual(sectionMenuItems({ sectionCount: 2, otherSceneCount: 0 }).map((i) => i.value), ['edit-section', 'duplicate-section', 'delete-section']);
  assert.deepEqual(sectionMenuItems({ sectionCount: 2, otherSceneCount: 1 }).map((i) => i.value), ['edit-section', 'duplicate-section', 'move-section-scene', 'delete-section']);
  const three = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
  assert.deepEqual(deleteLine(three, 'b').selectedLineId, 'c');
  assert.deepEqual(deleteLine(three, 'c').selectedLineId, 'b');
  assert.equal(deleteLine([{ id: 'a' }], 'a'), undefined, 'the only line stays');
  assert.equal(deleteLine(three, 'x'), undefined);
  const table = [
    [{ sectionId: 'a', sceneId: 's1', targetSceneId: undefined, committedSectionCount: 2 }, 'Select a scene to move this section.'],
    [{ sectionId: 'a', sceneId: 's1', targetSceneId: 's1', committedSectionCount: 2 }, 'Select a different scene.'],
    [{ sectionId: 'a', sceneId: 's1', targetSceneId: 's2', committedSectionCount: 1 }, 'This scene must keep at least one section.'],
    [{ sectionId: 'a', sceneId: 's1', targetSceneId: 's2', committedSectionCount: 2 }, undefined],
  ];
  for (const [input, expected] of table) assert.equal(moveSectionRefusal(input), expected);
});

test('dead ends follow each edit of the draft, a transition under `when` leading nowhere', () => {
  const repo = repository();
  repo.layouts = { items: { menu: { elements: { items: { go: { click: { payload: { actions: { sectionTransition: { sectionId: 'a' } } } } } } } } } };
  const steps = [
    ['committed: a leads to b, b only resets under a choice branch', undefined, []],
    ['the transition typed away', [['l1', text('one')], ['l2', text('two')]], ['a']],
    ['only under `when`', [['l1', { conditional: { when: { sectionTransition: { sectionId: 'b' } } } }]], ['a']],
    ['back again', [['l1', text('one')], ['l2', { ...text('two'), sectionTransition: { sectionId: 'b' } }]], []],
    ['a layout whose button leads on', [['l1', { ...text('one'), background: { resourceId: 'menu' } }]], []],
    ['an overlay returns to a menu', [['l1', { pushOverlay: { resourceId: 'x' } }]], []],
    ['no lines', [], ['a']],
  ];
  const committed = stateWith({ repo });
  for (const [name, entries, want] of steps) {
    const draftSection = entries && { sceneId: 's1', sectionId: 'a', lines: entries.map(([id, actions]) => ({ id, actions })) };
    const state = { ...committed, draftSection };
    assert.deepEqual([...selectDeadEndSectionIds({ state })].sort(), want, name);
  }
});

test('project data follows the draft and the repository on the same page state', () => {
  const base = stateWith();
  const draft = (t) => ({ sceneId: 's1', sectionId: 'a', lines: [{ id: 'l1', actions: text(t) }] });
  const first = draft('first');
  const textOf = (state) => selectProjectData({ state }).story.scenes.s1.sections.a.lines.map((l) => l.actions.dialogue.content[0].text);
  assert.deepEqual(textOf({ ...base, draftSection: first }), ['first']);
  assert.deepEqual(textOf({ ...base, draftSection: draft('second') }), ['second']);
  assert.deepEqual(textOf({ ...base, draftSection: undefined }), ['one', 'two']);
  const renamed = repository();
  renamed.scenes.items.s1.sections.items.a.lines = lines([['l9', text('nine')]]);
  assert.deepEqual(textOf({ ...base, repositoryState: new Held(renamed) }), ['nine']);
  assert.deepEqual(textOf({ ...base, draftSection: first }), ['first']);
});

test('project data with a draft equals the whole conversion, across edits and documents', () => {
  const freeze = (value) => {
    if (value && typeof value === 'object') {
      Object.values(value).forEach(freeze);
      Object.freeze(value);
    }
    return value;
  };
  const withNvl = (nvl) => {
    const repo = repository();
    repo.layouts = { items: { box: { type: 'layout', name: 'Box', layoutType: nvl ? 'dialogue-nvl' : 'dialogue-adv', elements: { items: {}, tree: [] } } }, tree: [{ id: 'box' }] };
    return repo;
  };
  const l1 = freeze({ id: 'l1', sectionId: 'a', actions: text('one', { textStyle: { color: 'red' } }) });
  const boxed = freeze({ id: 'n1', sectionId: 'a', actions: { dialogue: { ui: { resourceId: 'box' }, content: [{ text: '${x}' }] } } });
  const drafts = [
    ['an edited line', [l1, { id: 'l2', actions: text('two!') }]],
    ['a new line in a layout, lines reordered', [boxed, { id: 'l2', actions: text('two') }, l1]],
    ['every line deleted', []],
    ['the same id twice', [l1, l1]],
    ['lines without ids dropped', [{ actions: text('none') }, l1]],
    ['another scene', [l1], { sceneId: 's2', sectionId: 'c' }],
    ['a section the repository lacks', [l1], { sectionId: 'zz' }],
    ['a folder', [l1], { sectionId: 'f' }],
  ];
  // a new repository with the same nvl layouts (after a write) keeps the converted lines; another set does not
  for (const nvl of [false, true, true, false]) {
    const repo = withNvl(nvl);
    for (const [name, draftLines, where] of drafts) {
      const draft = { sceneId: 's1', sectionId: 'a', dirty: true, lines: draftLines, ...where };
      const state = stateWith({ repo, state: { draftSection: draft } });
      assert.deepEqual(selectProjectData({ state }), buildProjectData(repo, draft), `${name}, nvl ${nvl}`);
    }
  }
});

test('dead ends after a keystroke (same lines but the edited ones) equal a fresh computation', () => {
  const freeze = (value) => {
    if (value && typeof value === 'object') {
      Object.values(value).forEach(freeze);
      Object.freeze(value);
    }
    return value;
  };
  const repo = repository();
  repo.layouts = { items: {} };
  const go = freeze({ id: 'g', actions: { ...text('go'), sectionTransition: { sectionId: 'b' } } });
  const plain = (id, value) => freeze({ id, actions: text(value) });
  const l1 = plain('l1', 'one');
  const l2 = plain('l2', 'two');
  // each step replaces some lines of the one before; frozen lines stay the same objects
  const steps = [
    ['no way on', [l1, l2, plain('l3', 'three')]],
    ['the last line typed into', (prev) => [prev[0], prev[1], plain('l3', 'three!')]],
    ['a line becomes a transition', (prev) => [prev[0], go, prev[2]]],
    ['another line typed into, the transition stays', (prev) => [plain('l1', 'one!'), prev[1], prev[2]]],
    ['the transition typed away', (prev) => [prev[0], plain('g', 'go'), prev[2]]],
    ['two transitions', (prev) => [go, prev[1], go]],
    ['one of them goes', (prev) => [prev[0], prev[1], l2]],
    ['an unfrozen copy of the same lines', (prev) => prev.map((line) => structuredClone(line))],
    ['the last goes too', (prev) => [l1, prev[1], prev[2]]],
    ['a line deleted', (prev) => prev.slice(1)],
  ];
  const drafts = [];
  for (const [name, make] of steps) drafts.push([name, typeof make === 'function' ? make(drafts.at(-1)[1]) : make]);
  const stateOf = (held, lines) => ({ ...stateWith({ repo }), repositoryState: held, draftSection: { sceneId: 's1', sectionId: 'a', dirty: true, lines } });
  // a new layouts object starts the memo afresh: the answer of a whole computation
  const want = drafts.map(([, lines]) => [...selectDeadEndSectionIds({ state: stateOf(new Held(structuredClone(repo)), lines) })].sort());
  const held = new Held(repo);
  for (const [i, [name, lines]] of drafts.entries()) {
    assert.deepEqual([...selectDeadEndSectionIds({ state: stateOf(held, lines) })].sort(), want[i], name);
  }
  assert.deepEqual(want.map((w) => w.includes('a')), [true, true, false, false, true, false, false, false, true, true]);
});

test('view data: the preview falls back to 1920 × 1080; references offer string, number and integer variables in tree order', async () => {
  const { createInitialState, selectViewData } = await import('./sceneEditor.store.js');
  const view = (repo) => selectViewData({ state: { ...createInitialState(), sceneId: 's1', selectedSectionId: 'a', repositoryState: new Held(repo) } });
  const withResolution = (resolution) => ({ ...repository(), project: { resolution } });
  for (const [resolution, expected] of [[undefined, '1920 / 1080'], [{ width: 0, height: 720 }, '1920 / 1080'], [{ width: 1280, height: 720 }, '1280 / 720']]) {
    assert.equal(view(withResolution(resolution)).canvasAspectRatio, expected, JSON.stringify(resolution));
  }
  const variables = {
    items: {
      n: { type: 'variable', name: 'Score', variableType: 'Number' },
      b: { type: 'variable', name: 'Flag', variableType: 'boolean' },
      f: { type: 'folder', name: 'Folder' },
      s: { type: 'variable', name: 'heroName', variableType: 'string' },
      i: { type: 'variable', variableType: 'integer' },
      loose: { type: 'variable', name: 'Outside', variableType: 'string' },
    },
    tree: [{ id: 'f', children: [{ id: 's' }] }, { id: 'b' }, { id: 'n' }, { id: 'i' }],
  };
  assert.deepEqual(view({ ...repository(), variables }).mentionTargets, [
    { id: 's', label: 'heroName', variableType: 'string' },
    { id: 'n', label: 'Score', variableType: 'number' },
    { id: 'i', label: 'i', variableType: 'integer' },
    { id: 'loose', label: 'Outside', variableType: 'string' },
  ]);
});
