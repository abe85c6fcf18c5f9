import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildLineDecorations, updateLineDecorations } from './lineDecorations.js';

const project = {
  images: { items: { bg1: { type: 'image', fileId: 'f-bg1', thumbnailFileId: 't-bg1' }, bg2: { type: 'image', fileId: 'f-bg2' }, v1: { type: 'image', fileId: 'f-v1' } } },
  videos: { items: {} },
  layouts: { items: { nvlBox: { type: 'layout', layoutType: 'dialogue-nvl' }, advBox: { type: 'layout', layoutType: 'dialogue-adv' } } },
  colors: { items: { red: { name: 'Red', hex: '#ff0000' }, blue: { hex: '#0000ff' } } },
  characters: {
    items: {
      folder: { type: 'folder', name: 'Cast' },
      alice: { type: 'character', name: 'Alice', fileId: 'f-alice', sprites: { items: { s1: { type: 'image', fileId: 'f-s1' }, s2: { type: 'image', fileId: 'f-s2' }, nofile: { type: 'image' } }, tree: [{ id: 's1' }, { id: 's2' }, { id: 'nofile' }] } },
    },
    tree: [{ id: 'folder', children: [{ id: 'alice' }] }],
  },
};

const line = (id, actions = {}) => ({ id, actions: { dialogue: { content: [{ text: id }] }, ...actions } });
const entry = (id, changes, presentationState = {}) => ({ id, changes, presentationState });

test('decorations: a table of change entries', () => {
  const cases = [
    {
      name: 'a split background shows resource and colour',
      changes: { background: { resource: { changeType: 'update', data: { resourceId: 'bg1' } }, color: { changeType: 'update', data: { colorId: 'red' } } } },
      want: { background: { changeType: 'update', resourceChangeType: 'update', colorChangeType: 'update', resourceId: 'bg1', fileId: 't-bg1', colorId: 'red', colorHex: '#ff0000', colorName: 'Red' } },
    },
    {
      name: 'a plain background with a resource and the previous colour: thumbnail, no swatch',
      previous: { background: { colorId: 'blue' } },
      changes: { background: { changeType: 'update', data: { resourceId: 'bg2', colorId: 'blue' } } },
      want: { background: { changeType: 'update', resourceChangeType: 'update', colorChangeType: 'update', resourceId: 'bg2', fileId: 'f-bg2' } },
    },
    {
      name: 'a plain colour change to a new colour shows it, named by id without a name',
      previous: { background: { colorId: 'red' } },
      changes: { background: { changeType: 'update', data: { colorId: 'blue' } } },
      want: { background: { changeType: 'update', resourceChangeType: undefined, colorChangeType: 'update', resourceId: undefined, fileId: undefined, colorId: 'blue', colorHex: '#0000ff', colorName: 'blue' } },
    },
    {
      name: 'a deleting colour change is always shown',
      previous: { background: { colorId: 'red' } },
      changes: { background: { changeType: 'delete', data: { colorId: 'red' } } },
      want: { background: { changeType: 'delete', resourceChangeType: undefined, colorChangeType: 'delete', resourceId: undefined, fileId: undefined, colorId: 'red', colorHex: '#ff0000', colorName: 'Red' } },
    },
    { name: 'a background change with neither resource nor colour is no decoration', changes: { background: { changeType: 'update', data: {} } }, want: {} },
    {
      name: 'character sprites in order; items without sprite files dropped',
      changes: { character: { changeType: 'update', data: { items: [{ id: 'alice', sprites: [{ resourceId: 's2' }, { resourceId: 's1' }] }, { id: 'alice', sprites: [{ resourceId: 'nofile' }] }, { id: 'ghost', sprites: [] }] } } },
      want: { characterSprites: { changeType: 'update', items: [{ characterId: 'alice', characterName: 'Alice', fileId: 'f-s2', spriteFileIds: ['f-s2', 'f-s1'] }] } },
    },
    { name: 'a deleting character change keeps an empty group', changes: { character: { changeType: 'delete', data: {} } }, want: { characterSprites: { changeType: 'delete', items: [] } } },
    {
      name: 'visuals without a file are dropped',
      changes: { visual: { changeType: 'update', data: { items: [{ id: 'a', resourceId: 'v1' }, { id: 'b', resourceId: 'missing' }] } } },
      want: { visual: { changeType: 'update', items: [{ visualId: 'a', resourceId: 'v1', fileId: 'f-v1' }] } },
    },
    {
      name: 'sound, music, control, dialogue and next-line changes',
      changes: { sfx: { changeType: 'delete' }, bgm: { changeType: 'update', data: { resourceId: 'm' } }, control: { changeType: 'update' }, dialogue: { changeType: 'delete' }, setNextLineConfig: { changeType: 'update' } },
      want: { hasSfx: true, sfxChangeType: 'delete', bgm: { changeType: 'update', resourceId: 'm' }, hasControl: true, controlChangeType: 'update', hasDialogueLayout: true, dialogueChangeType: 'delete', hasSetNextLineConfig: true, setNextLineConfigChangeType: 'update' },
    },
    { name: 'the speaker of the presentation state gives the avatar', changes: {}, state: { dialogue: { characterId: 'alice' } }, want: { characterFileId: 'f-alice' } },
  ];
  for (const c of cases) {
    const lines = [line('p'), line('x')];
    const changes = { lines: [entry('p', {}, c.previous ?? {}), entry('x', c.changes, c.state ?? {})] };
    const [, got] = buildLineDecorations(lines, changes, project);
    const { id, actions, lineNumber, dialogueModeLabel, ...rest } = got;
    assert.equal(lineNumber, 2, c.name);
    assert.equal(dialogueModeLabel, 'ADV', c.name);
    assert.deepEqual(rest, c.want, c.name);
    void id; void actions;
  }
});

test('decorations: the ADV/NVL label from the mode, else the layout (older key gui too)', () => {
  const cases = [
    [{ mode: 'nvl', ui: { resourceId: 'advBox' } }, 'NVL'],
    [{ mode: 'adv', ui: { resourceId: 'nvlBox' } }, 'ADV'],
    [{ ui: { resourceId: 'nvlBox' } }, 'NVL'],
    [{ gui: { resourceId: 'nvlBox' } }, 'NVL'],
    [{ ui: { resourceId: 'missing' } }, 'ADV'],
    [{}, 'ADV'],
  ];
  for (const [dialogue, want] of cases) {
    const [got] = buildLineDecorations([{ id: 'a', actions: { dialogue } }], [], project);
    assert.equal(got.dialogueModeLabel, want, JSON.stringify(dialogue));
  }
  const [none] = buildLineDecorations([{ id: 'a', actions: { background: {} } }], [], project);
  assert.equal(none.dialogueModeLabel, undefined, 'no dialogue action, no label');
});

test('decorations: line actions give the flags; input is left alone', () => {
  const lines = [line('a', {
    screen: { animations: { resourceId: 't' } },
    sectionTransition: { sceneId: 's' },
    choice: { items: [{ id: 'c' }] },
    conditional: {},
    updateVariable: {},
    setNextLineConfig: { auto: true },
  }), line('b', { choice: { items: [] }, sectionTransition: {} })];
  const frozen = JSON.stringify(lines);
  const [a, b] = buildLineDecorations(lines, [], project);
  assert.deepEqual([a.screenTransition, a.sectionTransition, a.hasChoices, a.hasConditional, a.hasUpdateVariable, a.hasSetNextLineConfig], [true, true, true, true, true, true]);
  assert.equal(a.setNextLineConfigChangeType, undefined);
  assert.deepEqual([b.hasChoices, b.sectionTransition, b.lineNumber], [undefined, undefined, 2]);
  assert.equal(JSON.stringify(lines), frozen);
});

test('decorations: repeated calls on the same change summary follow every edit, move and neighbour', () => {
  const changes = {
    lines: [
      entry('a', {}, { background: { colorId: 'red' } }),
      entry('b', { background: { changeType: 'update', data: { colorId: 'red' } } }),
      entry('c', { background: { changeType: 'update', data: { colorId: 'blue' } } }),
    ],
  };
  // each step is checked against a call on a fresh copy of the summary
  const steps = [
    [line('a'), line('b'), line('c')],
    [line('b'), line('a'), line('c')],
    [line('a'), line('b', { sectionTransition: { sectionId: 's2' } }), line('c')],
    [line('c'), line('b')],
    [line('a'), line('b'), line('c', { choice: { items: [{ content: 'x' }] } })],
    [line('a'), line('b'), line('c')],
  ];
  const want = steps.map((lines) => buildLineDecorations(lines, structuredClone(changes), project));
  for (const [i, lines] of steps.entries()) assert.deepEqual(buildLineDecorations(structuredClone(lines), changes, project), want[i], `step ${i}`);
});

test('decorations: frozen lines across new change summaries keep the objects whose entries read the same', () => {
  const freeze = (value) => {
    if (value && typeof value === 'object') {
      Object.values(value).forEach(freeze);
      Object.freeze(value);
    }
    return value;
  };
  const lines = freeze([line('a'), line('b'), line('c')]);
  const summary = (aColor, bColor) => ({
    lines: [
      entry('a', {}, { background: { colorId: aColor } }),
      entry('b', { background: { changeType: 'update', data: { colorId: bColor } } }),
      entry('c', {}),
    ],
  });
  // [summary, ids whose decoration object must stay the one of the step before]
  const steps = [
    [summary('red', 'red'), []],
    [summary('red', 'red'), ['a', 'b', 'c']],
    [summary('red', 'blue'), ['a']],
    [summary('blue', 'blue'), ['c']],
  ];
  let before = [];
  for (const [i, [changes, kept]] of steps.entries()) {
    const got = buildLineDecorations(lines, changes, project);
    assert.deepEqual(got, buildLineDecorations(structuredClone(lines), structuredClone(changes), project), `step ${i}`);
    assert.deepEqual(got.filter((d, k) => d === before[k]).map((d) => d.id), kept, `step ${i}`);
    before = got;
  }
});

test('decorations: a new summary with entries of the same values keeps every decoration without reading the entries\' text', () => {
  const lines = [line('a'), line('b'), line('c')].map((l) => Object.freeze({ ...l, actions: Object.freeze(l.actions) }));
  let reads = 0;
  function toJSON() {
    reads += 1;
    return { ...this, toJSON: undefined };
  }
  const counted = (value) => Object.assign(value, { toJSON });
  const entries = [counted(entry('a', {})), counted(entry('b', { bgm: { changeType: 'update', data: { resourceId: 'm1' } } })), counted(entry('c', {}))];
  const first = buildLineDecorations(lines, { lines: entries }, project);
  reads = 0;
  // the same entry objects, then copies of them (the engine hands out copies)
  const same = buildLineDecorations(lines, { lines: entries.slice() }, project);
  const again = buildLineDecorations(lines, { lines: entries.map(({ toJSON: _, ...e }) => counted(structuredClone(e))) }, project);
  assert.equal(reads, 0);
  assert.deepEqual(same.map((d, i) => d === first[i]), [true, true, true]);
  assert.deepEqual(again.map((d, i) => d === first[i]), [true, true, true]);
  // one entry the engine made again: its line and the line after it are checked by their text, the rest are not
  const changed = entries.slice();
  changed[1] = counted(entry('b', { bgm: { changeType: 'delete', data: { resourceId: 'm1' } } }));
  const third = buildLineDecorations(lines, { lines: changed }, project);
  assert.deepEqual(third.map((d, i) => d === again[i]), [true, false, false]);
  assert.equal(third[1].bgm.changeType, 'delete');
});

test('decorations: a keystroke\'s update decorates only the lines that changed, equal to the whole build', () => {
  const changes = {
    lines: [
      entry('a', {}, { dialogue: { characterId: 'alice' } }),
      entry('b', { background: { changeType: 'update', data: { colorId: 'red' } } }, { background: { colorId: 'red' } }),
      entry('c', { background: { changeType: 'update', data: { colorId: 'blue' } } }),
      entry('d', { bgm: { changeType: 'update', data: { resourceId: 'm' } } }),
    ],
  };
  const base = () => [line('a'), line('b'), line('c'), line('d')];
  const edit = (i, actions) => (lines) => lines.map((l, k) => (k === i ? line(`${l.id}`, actions) : l));
  const text = (i, t) => (lines) => lines.map((l, k) => (k === i ? { ...l, actions: { dialogue: { content: [{ text: t }] } } } : l));
  // [name, edit of the previous lines, whether the update applies (else undefined: build the whole list)]
  const cases = [
    ['nothing changed', (lines) => lines, true],
    ['text of a middle line', text(1, 'typed'), true],
    ['text of the first line', text(0, 'typed'), true],
    ['text of the last line', text(3, 'typed'), true],
    ['two lines at once', (lines) => text(2, 'y')(text(0, 'x')(lines)), true],
    ['a line becomes a transition', edit(2, { sectionTransition: { sectionId: 's2' } }), true],
    ['a line gets an nvl dialogue', edit(1, { dialogue: { mode: 'nvl', content: [{ text: 'b' }] } }), true],
    ['the same line as a new object', (lines) => lines.map((l, k) => (k === 1 ? structuredClone(l) : l)), true],
    ['two lines swapped', (lines) => [lines[1], lines[0], lines[2], lines[3]], false],
    ['a line replaced by another id', (lines) => lines.map((l, k) => (k === 2 ? line('z') : l)), false],
    ['a line inserted', (lines) => [...lines.slice(0, 2), line('n'), ...lines.slice(2)], false],
    ['a line deleted', (lines) => lines.filter((_, k) => k !== 1), false],
  ];
  for (const [name, change, applies] of cases) {
    const before = base();
    const previous = buildLineDecorations(before, changes, project);
    const lines = change(before);
    const got = updateLineDecorations(previous, before, lines, changes, project);
    if (!applies) {
      assert.equal(got, undefined, name);
      continue;
    }
    assert.deepEqual(got, buildLineDecorations(structuredClone(lines), structuredClone(changes), project), name);
    // every line that is the same object keeps its decoration object
    lines.forEach((l, k) => { if (l === before[k]) assert.equal(got[k], previous[k], `${name}: ${l.id} kept`); });
    // applied again on its own result
    assert.deepEqual(updateLineDecorations(got, lines, text(3, 'again')(lines), changes, project), buildLineDecorations(text(3, 'again')(lines), changes, project), `${name}, again`);
  }
});
