import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildPreviewProjectData, overlayLineActions, repairPreviewProjectData, summarizeStoryStart } from './previewData.js';
import { normalizeCanvasAspectRatio } from './aspectRatio.js';

const line = (id, actions = {}) => ({ id, actions });
const project = () => ({
  screen: { width: 960, height: 540 },
  story: {
    initialSceneId: 'title',
    scenes: {
      title: { initialSectionId: 't1', sections: { t1: { lines: [line('tl1')], initialLineId: 'tl1' } } },
      prologue: {
        initialSectionId: 'p1',
        sections: {
          p1: { lines: [line('a', { dialogue: { content: [{ text: '${1+1} #{x}' }] } }), line('b', { sectionTransition: { sectionId: 'p2' }, background: { resourceId: 'bg' } })], initialLineId: 'a' },
          p2: { lines: [line('c')], initialLineId: 'c' },
        },
      },
    },
  },
});

const startOf = (pd, sceneId) => {
  const scene = pd.story.scenes[sceneId];
  const section = scene.sections[scene.initialSectionId];
  return [pd.story.initialSceneId, scene.initialSectionId, section.initialLineId];
};

test('the preview starts at the selection; unknown parts fall back to the first', () => {
  const cases = [
    [{ sceneId: 'prologue', sectionId: 'p2', lineId: 'c' }, ['prologue', 'p2', 'c']],
    [{ sceneId: 'prologue', sectionId: 'p1', lineId: 'b' }, ['prologue', 'p1', 'b']],
    [{ sceneId: 'prologue', sectionId: 'p1' }, ['prologue', 'p1', 'a']],
    [{ sceneId: 'prologue', sectionId: 'p1', lineId: 'gone' }, ['prologue', 'p1', 'a']],
    [{ sceneId: 'prologue', sectionId: 'nope', lineId: 'c' }, ['prologue', 'p1', 'a']],
  ];
  for (const [selection, expected] of cases) {
    assert.deepEqual(startOf(buildPreviewProjectData(project(), selection), selection.sceneId), expected, JSON.stringify(selection));
  }
  // an unknown scene only gets the repair: the story keeps its own start
  assert.equal(buildPreviewProjectData(project(), { sceneId: 'nope', sectionId: 'p1', lineId: 'a' }).story.initialSceneId, 'title');
});

test('the selected line loses its section transition, other lines and the source keep theirs', () => {
  const source = project();
  const pd = buildPreviewProjectData(source, { sceneId: 'prologue', sectionId: 'p1', lineId: 'b' });
  assert.deepEqual(pd.story.scenes.prologue.sections.p1.lines[1].actions, { background: { resourceId: 'bg' } });
  assert.ok(source.story.scenes.prologue.sections.p1.lines[1].actions.sectionTransition, 'the page data is not touched');
  const other = buildPreviewProjectData(source, { sceneId: 'prologue', sectionId: 'p1', lineId: 'a' });
  assert.ok(other.story.scenes.prologue.sections.p1.lines[1].actions.sectionTransition);
  // typed text is data, copied as it is
  assert.equal(pd.story.scenes.prologue.sections.p1.lines[0].actions.dialogue.content[0].text, '${1+1} #{x}');
});

test('repair: initial scene, sections and lines always name something that exists', () => {
  const cases = [
    ['missing initial scene', { initialSceneId: 'gone', scenes: { s: { sections: { x: { lines: [line('l')] } } } } }, ['s', 'x', 'l']],
    ['null initial scene', { initialSceneId: null, scenes: { s: { initialSectionId: 'x', sections: { x: { lines: [line('l')], initialLineId: 'l' } } } } }, ['s', 'x', 'l']],
    ['missing initial section', { initialSceneId: 's', scenes: { s: { initialSectionId: 'gone', sections: { x: { lines: [line('l')] }, y: { lines: [] } } } } }, ['s', 'x', 'l']],
    ['lines without ids dropped', { initialSceneId: 's', scenes: { s: { initialSectionId: 'x', sections: { x: { lines: [{ actions: {} }, line(''), null, line(7), line('ok')], initialLineId: 'z' } } } } }, ['s', 'x', 'ok']],
    ['no lines keep a named initial line', { initialSceneId: 's', scenes: { s: { initialSectionId: 'x', sections: { x: { lines: [], initialLineId: 'kept' } } } } }, ['s', 'x', 'kept']],
    ['no lines and no initial line', { initialSceneId: 's', scenes: { s: { initialSectionId: 'x', sections: { x: { lines: 'junk' } } } } }, ['s', 'x', '__empty__']],
  ];
  for (const [name, story, expected] of cases) {
    const pd = repairPreviewProjectData({ story });
    assert.deepEqual(startOf(pd, pd.story.initialSceneId), expected, name);
    // the preview repairs its copy; the page's data stays as it was
    const given = { story: structuredClone(story) };
    const copy = buildPreviewProjectData(given, {});
    overlayLineActions(copy, { sceneId: 's', sectionId: 'x', lineId: 'l' }, { bgm: { resourceId: 'm' } });
    assert.deepEqual(given, { story }, name);
  }
  const lines = repairPreviewProjectData({ story: { initialSceneId: 's', scenes: { s: { sections: { x: { lines: [line(''), line('ok')] } } } } } }).story.scenes.s.sections.x.lines;
  assert.deepEqual(lines.map((l) => l.id), ['ok']);
  // nothing to start at: no crash, nothing invented
  assert.deepEqual(repairPreviewProjectData({}).story, { scenes: {} });
  assert.deepEqual(repairPreviewProjectData({ story: { initialSceneId: 's', scenes: { s: { sections: {} } } } }).story.scenes.s, { sections: {} });
});

test('a temporary state overlays the line key by key on a copy; the start summary names what the engine got', () => {
  const pd = buildPreviewProjectData(project(), { sceneId: 'prologue', sectionId: 'p1', lineId: 'b' });
  const over = overlayLineActions(pd, { sceneId: 'prologue', sectionId: 'p1', lineId: 'b' }, { background: { resourceId: 'bg2' }, bgm: { resourceId: 'm' } });
  assert.deepEqual(over.story.scenes.prologue.sections.p1.lines[1].actions, { background: { resourceId: 'bg2' }, bgm: { resourceId: 'm' } });
  assert.deepEqual(pd.story.scenes.prologue.sections.p1.lines[1].actions, { background: { resourceId: 'bg' } });
  assert.deepEqual(summarizeStoryStart(pd), {
    initialSceneId: 'prologue', sceneIds: ['title', 'prologue'], initialSectionId: 'p1', sectionIds: ['p1', 'p2'],
    initialLineId: 'b', lineIds: ['a', 'b'], lineCount: 2,
  });
});

test('the canvas aspect ratio is "W / H" of positive numbers, else 16 / 9', () => {
  const cases = [['1920 / 1080', '1920 / 1080'], [' 4/3 ', '4 / 3'], ['0 / 9', '16 / 9'], ['16 / 9; color: red', '16 / 9'], [undefined, '16 / 9'], ['1.5 / 1', '1.5 / 1']];
  for (const [given, expected] of cases) assert.equal(normalizeCanvasAspectRatio(given), expected, String(given));
});

test('payloads that cannot be cloned are named by path, breadth-first, at most five', async () => {
  const { findNonCloneablePaths, cloneOrReport } = await import('./nonCloneable.js');
  const fn = () => {};
  const cases = [
    [{ dialogue: { content: [{ text: 'hi' }] } }, []],
    [{ sectionTransition: { sectionId: 's', onDone: fn } }, ['$.sectionTransition.onDone']],
    [{ a: [1, fn, { b: Symbol('x') }], c: fn }, ['$.c', '$.a[1]', '$.a[2].b']],
    [fn, ['$']],
    [{ p: Promise.resolve(), w: new WeakMap(), d: new Date(0), m: new Map([[1, 2]]) }, ['$.p', '$.w']],
    [Object.fromEntries(Array.from({ length: 8 }, (_, i) => [`k${i}`, fn])), ['$.k0', '$.k1', '$.k2', '$.k3', '$.k4']],
  ];
  for (const [value, expected] of cases) assert.deepEqual(findNonCloneablePaths(value), expected, expected.join());
  const circular = { name: 'loop' };
  circular.self = circular;
  assert.deepEqual(findNonCloneablePaths(circular), [], 'a cycle clones');
  const logged = [];
  const bad = cloneOrReport({ ui: { el: fn } }, 'command line submit detail (general)', { error: (...a) => logged.push(a) });
  assert.deepEqual(bad, { ok: false, value: null });
  assert.deepEqual(logged, [['[sceneEditor] Non-cloneable data in command line submit detail (general). Possible paths:', ['$.ui.el']]]);
  const good = { a: { b: [1] } };
  const copy = cloneOrReport(good, 'x');
  assert.ok(copy.ok && copy.value.a.b !== good.a.b && copy.value.a.b[0] === 1);
});
