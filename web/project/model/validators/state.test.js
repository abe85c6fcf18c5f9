import { test } from 'node:test';
import assert from 'node:assert/strict';
import { validateRepositoryState } from './state.js';
import { deepFreeze, richDocument } from '../testing.js';

// Walks a dotted path (segments split on "/" so keys may hold dots).
function at(doc, path) {
  const keys = path.split('/');
  const last = keys.pop();
  let target = doc;
  for (const k of keys) target = target[k];
  return [target, last];
}
const set = (path, value) => (doc) => { const [t, k] = at(doc, path); t[k] = value; };
const del = (path) => (doc) => { const [t, k] = at(doc, path); delete t[k]; };
const all = (...fs) => (doc) => fs.forEach((fn) => fn(doc));

const IMG = 'images/items/img1';
const EL = 'layouts/items/main/elements/items';
// [mutation, kind, message, path (undefined when the failure carries none)]
const CASES = [
  [set('extra', 1), 'state', 'state.extra is not allowed', 'state.extra'],
  [del('story'), 'state', 'state.story is required', 'state.story'],
  [set('project/resolution', { width: 1 }), 'state', 'state.project.resolution.height is required', 'state.project.resolution.height'],
  [set('project/resolution/width', 'x'), 'state', 'state.project.resolution.width must be a finite number', 'state.project.resolution.width'],
  [set('story/initialSceneId', ''), 'state', 'state.story.initialSceneId must be a non-empty string or null', 'state.story.initialSceneId'],
  [set('tags/scenes', { items: {}, tree: [] }), 'state', 'state.tags.scenes is not allowed', 'state.tags.scenes'],
  [set('tags/characterSprites:', { items: {}, tree: [] }), 'state', 'state.tags.characterSprites: is not allowed', 'state.tags.characterSprites:'],
  [set('tags', []), 'state', 'state.tags must be an object', 'state.tags'],
  [set('tags/characterSprites:ghost', { items: {}, tree: [] }), 'state', 'state.tags.characterSprites:ghost must reference an existing character', 'state.tags.characterSprites:ghost'],
  [set('tags/images/tree/0/children', []), 'state', 'state.tags.images.tree[0].children is not allowed', 'state.tags.images.tree[0].children'],
  [set('tags/images/items/t2/name', ' red '), 'state', 'state.tags.images.items.t2.name must be unique within its tag scope', 'state.tags.images.items.t2.name'],
  [set('tags/images/items/t1/color', 'red'), 'state', 'state.tags.images.items.t1.color must be a hex color when provided', 'state.tags.images.items.t1.color'],
  [set(`${IMG}/type`, 'picture'), 'state', "state.images.items.img1.type must be 'folder' or 'image'", 'state.images.items.img1.type'],
  [set(`${IMG}/id`, 'other'), 'state', "state.images.items.img1.id must match item key 'img1'", 'state.images.items.img1.id'],
  [set(`${IMG}/name`, '  '), 'state', 'state.images.items.img1.name must be a non-empty string', 'state.images.items.img1.name'],
  [set(`${IMG}/tagIds`, []), 'state', 'state.images.items.img1.tagIds must be a non-empty array when provided', 'state.images.items.img1.tagIds'],
  [set(`${IMG}/width`, '10'), 'state', 'state.images.items.img1.width must be a finite number', 'state.images.items.img1.width'],
  [set('images/items/imgFolder/fileId', 'f1'), 'state', 'state.images.items.imgFolder.fileId is not allowed', 'state.images.items.imgFolder.fileId'],
  [set('images/tree/1/children', [{ id: 'img1' }]), 'state', 'state.images.tree[1].children[0].id is duplicated in tree', 'state.images.tree[1].children[0].id'],
  [set('images/tree/1/children', [{ id: 'nope' }]), 'state', 'state.images.tree[1].children[0].id must reference an existing item', 'state.images.tree[1].children[0].id'],
  [set('images/tree/0/children/0/children', [{ id: 'img2' }]), 'state', 'state.images.tree[1].id is duplicated in tree', 'state.images.tree[1].id'],
  [all(set('images/tree', [{ id: 'img2', children: [{ id: 'imgFolder', children: [{ id: 'img1' }] }] }])), 'state', "state.images.tree[0].children requires 'img2' to be a folder image item", 'state.images.tree[0].children'],
  [set('images/tree', [{ id: 'img2' }]), 'state', "state.images.tree is missing item 'imgFolder'", 'state.images.tree'],
  [set('images/tree/1/extra', 1), 'state', 'state.images.tree[1].extra is not allowed', 'state.images.tree[1].extra'],
  [set('files/items/f1/sha256', ''), 'state', 'state.files.items.f1.sha256 must be a non-empty string', 'state.files.items.f1.sha256'],
  [set('files/items/f1/type', ''), 'state', 'state.files.items.f1.type must be a non-empty string when provided', 'state.files.items.f1.type'],
  [set('files/items/ff/description', 'x'), 'state', 'state.files.items.ff.description is not allowed', 'state.files.items.ff.description'],
  [set('spritesheets/items/sheet/animations/run/frames', [0, -1]), 'state', 'state.spritesheets.items.sheet.animations.run.frames.1 must be an integer greater than or equal to 0', 'state.spritesheets.items.sheet.animations.run.frames.1'],
  [set('spritesheets/items/sheet/animations/ ', { frames: [] }), 'state', 'state.spritesheets.items.sheet.animations.  must use a non-empty animation name', 'state.spritesheets.items.sheet.animations. '],
  [set('sounds/items/snd/waveformDataFileId', ''), 'state', 'state.sounds.items.snd.waveformDataFileId must be a non-empty string or null when provided', 'state.sounds.items.snd.waveformDataFileId'],
  [del('videos/items/vid/thumbnailFileId'), 'state', 'state.videos.items.vid.thumbnailFileId must be a non-empty string', 'state.videos.items.vid.thumbnailFileId'],
  [set('animations/items/fade/animation/tween/alpha/keyframes/0/duration', 0.5), 'state', 'state.animations.items.fade.animation.tween.alpha.keyframes[0].duration must be a finite number >= 1', 'state.animations.items.fade.animation.tween.alpha.keyframes[0].duration'],
  [set('animations/items/fade/animation/tween/blur', { keyframes: [] }), 'state', 'state.animations.items.fade.animation.tween.blur is not a supported update tween property', 'state.animations.items.fade.animation.tween.blur'],
  [set('animations/items/fade/animation/tween/alpha/auto', { duration: 5 }), 'state', 'state.animations.items.fade.animation.tween.alpha.keyframes and state.animations.items.fade.animation.tween.alpha.auto cannot both be defined', 'state.animations.items.fade.animation.tween.alpha.keyframes'],
  [set('animations/items/fade/animation/mask', {}), 'state', 'state.animations.items.fade.animation.update animations cannot define prev, next, or mask', 'state.animations.items.fade.animation.update'],
  [set('animations/items/wipe/animation/mask/progress/keyframes', []), 'state', 'state.animations.items.wipe.animation.mask.progress.keyframes must contain at least one keyframe', 'state.animations.items.wipe.animation.mask.progress.keyframes'],
  [set('animations/items/wipe/animation/prev/tween/blurX', { keyframes: [] }), 'state', 'state.animations.items.wipe.animation.prev.tween.blurX is not a supported transition tween property', 'state.animations.items.wipe.animation.prev.tween.blurX'],
  [set('animations/items/wipe/animation/mask/kind', 'sequence'), 'state', "state.animations.items.wipe.animation.mask.textures or state.animations.items.wipe.animation.mask.imageIds is required when state.animations.items.wipe.animation.mask.kind is 'sequence'", 'state.animations.items.wipe.animation.mask.textures'],
  [set('animations/items/wipe/animation/mask/items', [{ channel: 'red' }]), 'state', 'state.animations.items.wipe.animation.mask.items[0] must define texture or imageId', 'state.animations.items.wipe.animation.mask.items[0]'],
  [set('particles/items/snow/width', 0), 'state', 'state.particles.items.snow.width must be a positive finite number', 'state.particles.items.snow.width'],
  [set('particles/items/snow/modules', { emission: {} }), 'state', 'state.particles.items.snow.modules.appearance must be an object', 'state.particles.items.snow.modules.appearance'],
  [set('characters/items/hero/spriteGroups', []), 'state', 'state.characters.items.hero.spriteGroups must be a non-empty array when provided', 'state.characters.items.hero.spriteGroups'],
  [set('characters/items/hero/sprites/items/sp1/width', 'x'), 'state', 'state.characters.items.hero.sprites.items.sp1.width must be a finite number when provided', 'state.characters.items.hero.sprites.items.sp1.width'],
  [set('characters/items/hero/sprites/tree', [{ id: 'sp1', children: [{ id: 'spf' }] }]), 'state', "state.characters.items.hero.sprites.tree[0].children requires 'sp1' to be a folder sprite item", 'state.characters.items.hero.sprites.tree[0].children'],
  [set('colors/items/white/hex', '#FFF'), 'state', 'state.colors.items.white.hex must be a #RRGGBB string', 'state.colors.items.white.hex'],
  [set('transforms/items/left/rotation', null), 'state', 'state.transforms.items.left.rotation must be a finite number', 'state.transforms.items.left.rotation'],
  [set('textStyles/items/body/align', 'justify'), 'state', "state.textStyles.items.body.align must be 'left', 'center', or 'right' when provided", 'state.textStyles.items.body.align'],
  [set('variables/items/score/value', '1'), 'state', 'state.variables.items.score.value must be a finite number', 'state.variables.items.score.value'],
  [set('variables/items/score/isEnum', false), 'state', 'state.variables.items.score.isEnum and state.variables.items.score.enumValues are only supported for string variables', 'state.variables.items.score.isEnum'],
  [set('layouts/items/main/layoutType', 'menu'), 'state', "state.layouts.items.main.layoutType must be 'general', 'save-load', 'confirmDialog', 'dialogue-adv', 'dialogue-nvl', 'choice', or 'history'", 'state.layouts.items.main.layoutType'],
  [set('layouts/items/main/layoutSchemaVersion', 1), 'state', 'state.layouts.items.main.layoutSchemaVersion must be 2 when provided', 'state.layouts.items.main.layoutSchemaVersion'],
  [set(`${EL}/label/blur`, {}), 'state', `state.${EL.replaceAll('/', '.')}.label.blur can only be provided for sprite elements`, `state.${EL.replaceAll('/', '.')}.label.blur`],
  [set(`${EL}/pic/blur`, { kernelSize: 6 }), 'state', `state.${EL.replaceAll('/', '.')}.pic.blur.kernelSize must be one of 5, 7, 9, 11, 13, 15 when provided`, `state.${EL.replaceAll('/', '.')}.pic.blur.kernelSize`],
  [set(`${EL}/pic/conditionalOverrides/0/when/op`, 'ne'), 'state', `state.${EL.replaceAll('/', '.')}.pic.conditionalOverrides.0.when.op must be "eq"`, `state.${EL.replaceAll('/', '.')}.pic.conditionalOverrides.0.when.op`],
  [set(`${EL}/pic/conditionalOverrides/0/when/target`, 'variables.1x'), 'state', `state.${EL.replaceAll('/', '.')}.pic.conditionalOverrides.0.when.target must be a supported layout condition target`, `state.${EL.replaceAll('/', '.')}.pic.conditionalOverrides.0.when.target`],
  [set(`${EL}/runner/animationName`, ''), 'state', `state.${EL.replaceAll('/', '.')}.runner.animationName must be a non-empty string`, `state.${EL.replaceAll('/', '.')}.runner.animationName`],
  [set('layouts/items/main/elements/tree', [{ id: 'box', children: [{ id: 'pic' }, { id: 'label' }] }, { id: 'runner', children: [{ id: 'fx' }] }, { id: 'ref' }, { id: 'slider' }]), 'state', "state.layouts.items.main.elements.tree[1].children requires 'runner' to be a folder or container layout element", 'state.layouts.items.main.elements.tree[1].children'],
  [set('controls/items/keys/keyup', { tab: {} }), 'state', "state.controls.items.keys.keyup.tab must be one of: 'enter', 'space', 'esc', 'ctrl', 'left', 'right', 'up', 'down'", 'state.controls.items.keys.keyup.tab'],
  [set('scenes/items/sceneFolder/type', 'act'), 'state', "state.scenes.items.sceneFolder.type must be 'scene' or 'folder'", 'state.scenes.items.sceneFolder.type'],
  [set('scenes/items/scene2/type', 'act'), 'state', 'state.scenes.items.scene2.sections is not allowed', 'state.scenes.items.scene2.sections'],
  [set('scenes/items/sceneFolder/sections', {}), 'state', 'state.scenes.items.sceneFolder.sections is not allowed', 'state.scenes.items.sceneFolder.sections'],
  [set('scenes/items/scene1/position', {}), 'state', "state.scenes.items.scene1.position must contain at least one of 'x' or 'y'", 'state.scenes.items.scene1.position'],
  [set('scenes/items/scene1/sections/items/sec1/lines/items/l2/actions', []), 'state', 'state.scenes.items.scene1.sections.items.sec1.lines.items.l2.actions must be an object', 'state.scenes.items.scene1.sections.items.sec1.lines.items.l2.actions'],
  [set('scenes/items/scene1/sections/items/sec1/lines/tree', [{ id: 'l1', children: [{ id: 'l2' }] }]), 'state', 'state.scenes.items.scene1.sections.items.sec1.lines.tree[0].children is not supported for lines', 'state.scenes.items.scene1.sections.items.sec1.lines.tree[0].children'],
  [set('scenes/tree', [{ id: 'sceneFolder', children: [{ id: 'scene1', children: [{ id: 'scene2' }] }] }]), 'state', "state.scenes.tree[0].children[0].children requires 'scene1' to be a folder scene", 'state.scenes.tree[0].children[0].children'],
  // Invariants: the structure is fine, a reference is not.
  [set('story/initialSceneId', 'gone'), 'invariant', 'story.initialSceneId must reference an existing scene', undefined],
  [set('story/initialSceneId', 'sceneFolder'), 'invariant', 'story.initialSceneId must reference a non-folder scene', undefined],
  [set('textStyles/items/body/fontId', 'nofont'), 'invariant', 'textStyle.fontId must reference an existing non-folder font', undefined],
  [set('textStyles/items/body/strokeColorId', 'white2'), 'invariant', 'textStyle.strokeColorId must reference an existing non-folder color', undefined],
  [set(`${IMG}/thumbnailFileId`, 'ff'), 'invariant', 'image.thumbnailFileId must reference an existing non-folder file', undefined],
  [set(`${IMG}/tagIds`, ['t1', 'zz']), 'invariant', "image.tagIds[1] must reference an existing tag in scope 'images'", undefined],
  [set('sounds/items/snd/waveformDataFileId', 'nope'), 'invariant', 'sound.waveformDataFileId must reference an existing non-folder file', undefined],
  [set('animations/items/wipe/animation/mask/imageId', 'imgFolder'), 'invariant', 'animation.mask.imageId must reference an existing non-folder image', undefined],
  [set('characters/items/hero/spriteGroups/0/tags', ['nope']), 'invariant', "character.spriteGroups[0].tags[0] must reference an existing tag in scope 'characterSprites:hero'", undefined],
  [set('characters/items/hero/sprites/items/sp1/fileId', 'nope'), 'invariant', 'character.sprite.fileId must reference an existing non-folder file', undefined],
  [set('transforms/items/left/preview/background/imageId', 'nope'), 'invariant', 'transform.preview.background.imageId must reference an existing non-folder image', undefined],
  [set('layouts/items/main/thumbnailFileId', 'nope'), 'invariant', 'layout.thumbnailFileId must reference an existing non-folder file', undefined],
  [set(`${EL}/runner/animationName`, 'walk'), 'invariant', 'layout element animationName must reference an existing spritesheet animation', undefined],
  [set(`${EL}/runner/resourceId`, 'nope'), 'invariant', 'layout element resourceId must reference an existing non-folder spritesheet', undefined],
  [set(`${EL}/fx/particleId`, 'nope'), 'invariant', 'layout element particleId must reference an existing non-folder particle', undefined],
  [set(`${EL}/pic/imageId`, 'imgFolder'), 'invariant', 'layout element imageId must reference an existing non-folder image', undefined],
  [set(`${EL}/label/clickSoundId`, 'nope'), 'invariant', 'layout element clickSoundId must reference an existing non-folder sound', undefined],
  [set(`${EL}/label/textStyleId`, 'nope'), 'invariant', 'layout element textStyleId must reference an existing non-folder text style', undefined],
  [set(`${EL}/pic/conditionalOverrides/0/when/target`, 'variables.gone'), 'invariant', 'layout element conditionalOverrides when target must reference an existing variable or supported layout condition', undefined],
  [set(`${EL}/slider/variableId`, 'gone'), 'invariant', 'layout element variableId must reference an existing non-folder variable', undefined],
  [set('layouts/items/frag/isFragment', false), 'invariant', 'layout element fragmentLayoutId must reference an existing fragment layout', undefined],
  [set('controls/items/keys/elements/items/hit/hoverSoundId', 'nope'), 'invariant', 'control element hoverSoundId must reference an existing non-folder sound', undefined],
];

test('the rich fixture is valid', () => {
  assert.deepEqual(validateRepositoryState({ state: deepFreeze(richDocument()) }), { valid: true });
});

test('invalid documents: kind, code, message and path', () => {
  const wrong = [];
  for (const [mutate, kind, message, path] of CASES) {
    const doc = richDocument();
    mutate(doc);
    const { error } = validateRepositoryState({ state: deepFreeze(doc) });
    const got = error && [error.kind, error.code, error.message, error.path];
    const expected = [kind, `${kind}_validation_failed`, message, path];
    if (JSON.stringify(got) !== JSON.stringify(expected)) wrong.push({ expected, got });
  }
  assert.deepEqual(wrong, []);
});

test('invariant details name the owner and the target', () => {
  const doc = richDocument();
  doc.layouts.items.main.elements.items.pic.imageId = 'gone';
  assert.deepEqual(validateRepositoryState({ state: doc }).error.details, { layoutId: 'main', elementId: 'pic', field: 'imageId', targetId: 'gone' });
  const doc2 = richDocument();
  doc2.images.items.img1.tagIds = ['zz'];
  assert.deepEqual(validateRepositoryState({ state: doc2 }).error.details, { imageId: 'img1', scopeKey: 'images', tagId: 'zz' });
});

test('override image ids pass the invariants; overrides in payloads are checked by the element commands', () => {
  const doc = richDocument();
  doc.layouts.items.main.elements.items.pic.conditionalOverrides[0].set.imageId = 'gone';
  assert.equal(validateRepositoryState({ state: doc }).valid, true);
});

test('ids named like Object members are ordinary ids', () => {
  const doc = richDocument();
  const text = JSON.stringify(doc).replaceAll('"img2"', '"__proto__"').replaceAll('"sheet"', '"constructor"').replaceAll('"snow"', '"toString"');
  const parsed = deepFreeze(JSON.parse(text));
  assert.ok(Object.hasOwn(parsed.images.items, '__proto__'));
  assert.deepEqual(validateRepositoryState({ state: parsed }), { valid: true });
  // And a reference to an inherited name that is not an own id is refused.
  const missing = JSON.parse(JSON.stringify(richDocument()));
  missing.layouts.items.main.elements.items.fx.particleId = 'hasOwnProperty';
  assert.equal(validateRepositoryState({ state: missing }).error.message, 'layout element particleId must reference an existing non-folder particle');
});

test('hostile nesting is reported, not a crash', () => {
  const doc = richDocument();
  let nodeList = [];
  doc.images.tree.push({ id: 'deep0', children: nodeList });
  for (let i = 1; i < 50000; i += 1) {
    const next = [];
    nodeList.push({ id: `deep${i}`, children: next });
    nodeList = next;
  }
  const result = validateRepositoryState({ state: doc });
  assert.equal(result.error.kind, 'state');
  assert.match(result.error.message, /id must reference an existing item$/);
  // A valid but very deep folder chain is checked in linear time.
  const folders = richDocument();
  let list = folders.images.tree;
  for (let i = 0; i < 20000; i += 1) {
    const id = `dir${i}`;
    folders.images.items[id] = { id, type: 'folder', name: id };
    const node = { id, children: [] };
    list.push(node);
    list = node.children;
  }
  list.push({ id: 'dir0' });
  const deepResult = validateRepositoryState({ state: folders });
  assert.equal(deepResult.error.message.endsWith('.children[0].id is duplicated in tree'), true);
  assert.equal(deepResult.error.path.split('.children').length, 20001);
  list.pop();
  assert.equal(validateRepositoryState({ state: folders }).valid, true);
  const actions = richDocument();
  let deep = {};
  const root = deep;
  for (let i = 0; i < 100000; i += 1) { deep.a = {}; deep = deep.a; }
  actions.scenes.items.scene1.sections.items.sec1.lines.items.l2.actions = root;
  assert.equal(validateRepositoryState({ state: actions }).valid, true);
});
