import { test } from 'node:test';
import assert from 'node:assert/strict';
import { toEngineProjectData, convertRichTextActions, ENGINE_RESOURCE_KEYS } from './engineData.js';
import { buildDomainState } from './domainState.js';
import { buildSectionOverview } from './sectionOverview.js';
import { smallDocument } from './fixtures.testdata.js';

test('engine data of a small document', () => {
  const data = toEngineProjectData(smallDocument());
  assert.deepEqual(data.screen, { width: 1280, height: 720, backgroundColor: '#000000' });
  assert.deepEqual(Object.keys(data.resources), ['images', 'spritesheets', 'videos', 'sounds', 'particles', 'fonts', 'colors', 'textStyles', 'controls', 'transforms', 'characters', 'layouts', 'animations', 'variables']);
  assert.deepEqual(Object.keys(data.resources), ENGINE_RESOURCE_KEYS);
  const { images, characters, sounds, variables, controls, layouts, textStyles } = data.resources;
  assert.deepEqual(images.bg, { fileId: 'fbg', thumbnailFileId: 'fhero', fileType: 'image/webp', fileSize: 100, width: 1280, height: 720 });
  assert.deepEqual(images.hero, { fileId: 'fsprite', fileType: 'image/avif', fileSize: 60, width: 5 }, 'a sprite id wins over an image id');
  assert.equal('imgFolder' in images, false);
  assert.deepEqual(characters.c1, { name: '', variables: { name: 'Unnamed Character' } });
  assert.deepEqual(characters.c2, { name: 'Ann', variables: { name: 'Ann' } });
  assert.deepEqual(sounds.music, { fileId: 'fmusic', fileType: 'audio/ogg', fileSize: 70 });
  assert.deepEqual(variables.hp, { id: 'hp', type: 'number', name: 'HP', scope: 'context', default: 0, value: 0 });
  assert.deepEqual(controls.menu.keyboard, { escape: { actions: { pushOverlay: { resourceId: 'spare' } } } });
  assert.deepEqual(controls.menu.keyup, {});
  assert.equal(controls.menu.elements[0].imageId, 'button');
  assert.equal(layouts.nvlbox.elements[0].content, '${dialogue.content}');
  assert.equal(layouts.nvlbox.isFragment, false);
  assert.deepEqual(textStyles.body, { fontId: 'font', colorId: 'white', fontSize: 24, fontWeight: '400', fontStyle: 'normal', lineHeight: 1.2, breakWords: true });
  assert.deepEqual(data.resources.transforms.t, { x: 1, y: 2, scaleX: 1, scaleY: 1, anchorX: 0, anchorY: 0, rotation: 0 });

  assert.equal(data.story.initialSceneId, 'intro');
  assert.deepEqual(Object.keys(data.story.scenes), ['intro', 'later', 'lost']);
  const intro = data.story.scenes.intro;
  assert.equal(intro.initialSectionId, 's1');
  assert.equal(intro.sections.s2.name, 'Unnamed Section');
  const dialogue = intro.sections.s1.lines[0].actions.dialogue;
  assert.equal(dialogue.mode, 'nvl', 'the layout type decides the mode');
  assert.deepEqual(dialogue.ui, { resourceId: 'nvlbox' });
  assert.deepEqual(dialogue.content, [{ text: 'HP: ' }, { text: '${variables.hp}' }, { text: '${variables["my var"]}' }]);
  assert.deepEqual(intro.sections.s1.lines[0].actions.background.blur, { kernelSize: 9 });
  assert.equal(intro.sections.s2.lines[0].actions.dialogue.content[0].text, 'never reached');
  assert.equal(toEngineProjectData(smallDocument(), { initialSceneId: 'later' }).story.initialSceneId, 'later');
});

test('engine data needs a resolution', () => {
  const doc = smallDocument();
  delete doc.project.resolution;
  assert.throws(() => toEngineProjectData(doc), { message: 'Repository project resolution is required and must include positive integer width and height values.' });
  assert.throws(() => toEngineProjectData(null), { message: /^Repository project resolution/ });
});

test('rich text: references become placeholders, the rest is shared', () => {
  const untouched = { sfx: { resourceId: 's' }, dialogue: { content: [{ text: 'plain' }] } };
  assert.equal(convertRichTextActions(untouched), untouched);
  const actions = { choice: { items: [{ events: { click: { actions: { dialogue: { lines: [{ content: [{ mention: { id: '' } }] }, { content: [] }], initialRevealedContent: [{ reference: { resourceId: 'x' }, textStyle: { fontWeight: 'bold' } }] } } } } }] }, keep: { a: 1 } };
  const out = convertRichTextActions(actions);
  const dialogue = out.choice.items[0].events.click.actions.dialogue;
  assert.deepEqual(dialogue.lines[0].content, [{ text: '' }]);
  assert.equal(dialogue.lines[1], actions.choice.items[0].events.click.actions.dialogue.lines[1]);
  assert.deepEqual(dialogue.initialRevealedContent, [{ textStyle: { fontWeight: 'bold' }, text: '${variables.x}' }]);
  assert.equal(out.keep, actions.keep);
  const unsafe = convertRichTextActions({ dialogue: { content: [{ mention: { id: 'a}${b' } }, { mention: { id: 'x || y' } }] } });
  assert.deepEqual(unsafe.dialogue.content, [{ text: '' }, { text: '${variables["x || y"]}' }], 'ids that would be read as syntax are not spliced in; quoted ones are');
});

test('domain state of a small document', () => {
  const state = buildDomainState({ repositoryState: smallDocument(), projectId: 'p1' });
  assert.equal(state.model_version, 2);
  assert.deepEqual(state.project, { id: 'p1', name: '', description: '', createdAt: 0, updatedAt: 0 });
  assert.deepEqual(state.story, { initialSceneId: 'intro', sceneOrder: ['folder', 'intro', 'later', 'lost'] });
  assert.equal(state.scenes.intro.parentId, 'folder');
  assert.deepEqual(state.scenes.intro.position, { x: 200, y: 200 });
  assert.deepEqual(state.scenes.intro.sectionIds, ['s1', 's2']);
  assert.deepEqual(state.scenes.folder, { id: 'folder', type: 'folder', name: 'Act 1', sectionIds: [], initialSectionId: null, parentId: null, position: { x: 200, y: 200 }, createdAt: 0, updatedAt: 0 });
  assert.deepEqual(state.sections.s2, { id: 's2', sceneId: 'intro', name: 'Section s2', lineIds: ['l3'], initialLineId: 'l3', createdAt: 0, updatedAt: 0 });
  assert.deepEqual(state.lines.l1.actions.dialogue.ui, { resourceId: 'nvlbox' });
  assert.equal(state.images.items.bg.parentId, 'imgFolder');
  assert.equal(state.images.items.bg.fileType, 'image/webp');
  assert.equal(state.characters.items.c1.sprites.items.hero.parentId, null);
  assert.deepEqual(Object.keys(state.tags).length, 14);
  const layout = state.layouts.items.nvlbox;
  assert.deepEqual([layout.layoutType, layout.isFragment, layout.rootElementOrder], ['dialogue-nvl', false, ['txt']]);
  assert.deepEqual(layout.elements.txt, { id: 'txt', type: 'text-revealing-ref-dialogue-content', name: 'T', parentId: null, children: [] });
  assert.equal(state.controls.items.menu.name, 'Menu');
  const empty = buildDomainState({ repositoryState: 'nope' });
  assert.deepEqual(empty.story, { initialSceneId: null, sceneOrder: [] });
  assert.equal(empty.project.id, 'unknown-project');
});

test('domain state edge cases: folder as initial scene, sections without a tree, timestamps, stray elements', () => {
  const doc = {
    story: { initialSceneId: 'f' },
    project: { name: 'N', createdAt: 5 },
    scenes: { items: {
      f: { id: 'f', type: 'folder', name: '' },
      s: { id: 's', type: 'scene', name: 'S', createdAt: 3, updatedAt: 'x', sections: { items: { b: { id: 'b', name: 'B' }, a: { id: 'a', name: 'A' } }, tree: [] } },
    }, tree: [{ id: 'f', children: [{ id: 's' }] }] },
    layouts: { items: { l: { id: 'l', type: 'layout', name: '', elements: { items: { x: { id: 'x', type: 'rect', name: 'x' }, y: { id: 'y', type: 'rect', name: 'y', parentId: 'gone' }, z: { id: 'z', type: 'rect', name: 'z' } }, tree: [{ id: 'x', children: [{ id: 'z' }] }] } } }, tree: [] },
  };
  const state = buildDomainState({ repositoryState: doc });
  assert.equal(state.story.initialSceneId, 's');
  assert.deepEqual(state.scenes.s.sectionIds, ['b', 'a']);
  assert.equal(state.scenes.s.initialSectionId, 'b');
  assert.deepEqual([state.scenes.s.createdAt, state.scenes.s.updatedAt], [3, 3]);
  assert.equal(state.scenes.f.name, 'Folder f');
  assert.deepEqual([state.project.name, state.project.createdAt, state.project.updatedAt], ['N', 5, 5]);
  const layout = state.layouts.items.l;
  assert.equal(layout.name, 'Layout l');
  assert.deepEqual(layout.elements.x.children, ['z']);
  assert.deepEqual(layout.rootElementOrder, ['x', 'y'], 'top level, then elements whose parent is missing');
});

test('section overview badges', () => {
  const layouts = { items: { box: { id: 'box', type: 'layout', elements: { items: { btn: { id: 'btn', type: 'rect', click: { payload: { actions: { sectionTransition: { sceneId: 'x', sectionId: 'y' } } } } } } } } } };
  const controls = { items: { box: { id: 'box', type: 'control', elements: { items: { k: { id: 'k', type: 'rect', rightClick: { payload: { actions: { sectionTransition: { sceneId: 'c', sectionId: 'd' } } } } } } } } } };
  const section = { id: 'sec', lines: [
    { id: 'a', actions: { choice: { items: [{}, {}, { events: { click: { actions: { sectionTransition: { sceneId: 'menu', sectionId: 'm' } } } } }] } } },
    { id: 'b', actions: { conditional: { when: { sectionTransition: { sceneId: 'skip' } }, then: {} }, resetStoryAtSection: { sectionId: '' } } },
  ] };
  assert.deepEqual(buildSectionOverview({ section, initialSectionId: 'sec', layouts, controls, menuSceneId: 'menu' }),
    { lineCount: 2, choiceCount: 3, outgoingCount: 1, isMenuReturn: true, isDeadEnd: false, isInitial: true });
  const viaLayout = { id: 's2', lines: { items: { l: { id: 'l', actions: { background: { resourceId: 'box' }, control: { resourceId: 'box', resourceType: 'control' }, sectionTransition: { sceneId: 'x', sectionId: 'y' } } } }, tree: [{ id: 'l' }] } };
  assert.deepEqual(buildSectionOverview({ section: viaLayout, layouts, controls }), { lineCount: 1, choiceCount: 0, outgoingCount: 2, isMenuReturn: false, isDeadEnd: false, isInitial: false });
  assert.deepEqual(buildSectionOverview({ section: { id: 'e', lines: [{ id: 'q', actions: { pushOverlay: { resourceId: 'o' } } }] } }),
    { lineCount: 1, choiceCount: 0, outgoingCount: 0, isMenuReturn: true, isDeadEnd: false, isInitial: false });
  assert.equal(buildSectionOverview({ section: { id: 'z', lines: [] } }).isDeadEnd, true);
});

test('typed dialogue text reaches the screen as typed; a reference beside it still shows its variable', async () => {
  const { startStory, storyProjectData, collect, PROLOGUE_SCENE, PROLOGUE, ADV } = await import('../../../tests/js/lib/engineStory.js');
  const typed = ['${1+1} #{x}', '#{x}', 'cost \\${x}', 'two \\\\${x}', '${', 'plain'];
  for (const text of typed) {
    const pd = storyProjectData();
    pd.story.initialSceneId = PROLOGUE_SCENE;
    pd.story.scenes[PROLOGUE_SCENE].initialSectionId = PROLOGUE;
    const actions = convertRichTextActions({ dialogue: { mode: 'adv', ui: { resourceId: ADV }, content: [{ text }, { reference: { resourceId: 'score' } }] } });
    Object.assign(pd.story.scenes[PROLOGUE_SCENE].sections[PROLOGUE], { lines: [{ id: 'l1', actions }], initialLineId: 'l1' });
    const story = startStory({ projectData: pd });
    const shown = collect(story.last().elements, (n) => n?.type === 'text-revealing')
      .flatMap((n) => (Array.isArray(n.content) ? n.content : [])).map((s) => s.text).join('');
    assert.equal(shown, `${text}0`, text);
  }
});
