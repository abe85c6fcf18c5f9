import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startStory, storyProjectData, findElement, PROLOGUE } from '../../tests/js/lib/engineStory.js';

// A prologue whose lines are given; resources for backgrounds, sounds and animations added.
function story(lines, { global, mutate, now } = {}) {
  const pd = storyProjectData({ lines: lines.map((actions, i) => ({ id: `l${i + 1}`, actions })) });
  Object.assign(pd.resources.images, { a: { fileId: 'a.png', width: 100, height: 50 }, b: { fileId: 'b.png', width: 100, height: 50 } });
  pd.resources.videos = { v: { fileId: 'v.mp4', width: 100, height: 50 } };
  pd.resources.sounds = { m: { fileId: 'm.ogg' }, s: { fileId: 's.ogg', volume: 80 } };
  pd.resources.voices = { [Object.keys(pd.story.scenes)[1]]: { vo: { fileId: 'vo.ogg', volume: 80 }, quiet: { fileId: 'q.ogg' } } };
  Object.assign(pd.resources.animations, {
    fade: { type: 'transition', name: 'Fade', tween: { alpha: { keyframes: [{ duration: 300, value: 1 }] } } },
    pulse: { type: 'update', tween: { scaleX: { keyframes: [{ duration: 100, value: 2 }, { duration: 'x' }] } } },
    glow: { type: 'transition', tween: { alpha: { keyframes: [{ duration: 500, value: 1 }] } } },
    old: { type: 'tween' },
  });
  pd.resources.transforms.t = { x: 10, y: 20, anchorX: 0, anchorY: 0 };
  mutate?.(pd);
  const s = startStory({ projectData: pd, global, now });
  s.engine.handleActions({ sectionTransition: { sectionId: PROLOGUE } });
  return s;
}
const next = (s) => { s.engine.handleActions({ nextLine: {} }); if (!s.engine.selectRuntime().isLineCompleted) return; s.engine.handleActions({ nextLine: {} }); };
const ids = (rs) => rs.animations.map((a) => `${a.id}@${a.targetId}`);

test('background animations between lines', () => {
  const cases = [
    ['image to image', [{ background: { resourceId: 'a' } }, { background: { resourceId: 'b', animations: { resourceId: 'fade' } } }], ['bg-cg-animation-transition@bg-cg-background-sprite']],
    ['image to video', [{ background: { resourceId: 'a' } }, { background: { resourceId: 'v', animations: { resourceId: 'fade' } } }],
      ['bg-cg-animation-out@bg-cg-background-sprite', 'bg-cg-animation-in@bg-cg-background-video']],
    ['an update on the shown image', [{ background: { resourceId: 'a' } }, { background: { animations: 'pulse' } }], ['bg-cg-animation-update@bg-cg-background-sprite']],
  ];
  for (const [name, lines, expected] of cases) {
    const s = story(lines);
    next(s);
    assert.deepEqual(ids(s.last()), expected, name);
    const instance = s.last().animations[0];
    assert.equal(instance.name, undefined, 'resource name is not copied');
    s.complete();
    assert.deepEqual(s.last().animations, [], `${name}: a completed line shows everything at rest`);
  }
  assert.throws(() => story([{ background: { resourceId: 'a', animations: { in: 'fade' } } }]), { message: '[background.animations] Legacy animations.in/out/update is no longer supported. Use a single animations.resourceId reference.' });
  assert.throws(() => story([{ background: { resourceId: 'a', animations: 'old' } }]), { message: '[background.animations] Animation "old" has unsupported type "tween". Use "update" or "transition".' });
});

test('characters share the animation prefix; visual layers are checked on every pass', () => {
  const sprite = (id) => ({ id, sprites: [{ id: 'body', resourceId: 'a' }], transformId: 't', animations: { resourceId: 'fade' } });
  const s = story([{ character: { items: [sprite('h'), sprite('k')] } }]);
  assert.deepEqual(ids(s.last()), ['character-animation-in@character-container-h', 'character-animation-in@character-container-k']);
  const body = findElement(s.last().elements, 'character-container-h-body');
  assert.deepEqual({ src: body.src, width: body.width }, { src: 'a.png', width: 100 });
  assert.throws(() => story([{ visual: { items: [{ id: 'x', resourceId: 'a', transformId: 't', layer: 40 }] } }]), { message: 'Visual item "x" layer must be one of: 10, 30, 50, 70, 90.' });
  assert.throws(() => story([{ visual: { items: [{ id: 'x', resourceId: 'a' }] } }]), { message: 'Visual item "x" requires transformId' });
  const v = story([{ visual: { items: [{ id: 'x', resourceId: 'a', transformId: 't', opacity: 0.5 }] } }]);
  assert.deepEqual(findElement(v.last().elements, 'visual-x'), { id: 'visual-x', type: 'sprite', src: 'a.png', width: 100, height: 50, x: 10, y: 20, anchorX: 0, anchorY: 0, alpha: 0.5 });
});

test('sound volumes follow the runtime volumes and mute', () => {
  const lines = [{ bgm: { resourceId: 'm' }, sfx: { items: [{ id: 'x', resourceId: 's' }] }, voice: { resourceId: 'vo' } }];
  const s = story(lines);
  assert.deepEqual(s.last().audio.map((a) => [a.id, a.volume]), [['bgm', 50], ['sfx:0:s', 40], [`voice-${Object.keys(s.projectData.story.scenes)[1]}-vo`, 80]]);
  s.engine.handleActions({ setSoundVolume: { value: 100 } });
  assert.equal(s.last().audio[2].volume, 80, 'the voice is not scaled by the sound volume');
  s.engine.handleActions({ setMuteAll: { value: true } });
  assert.deepEqual(s.last().audio.map((a) => a.volume), [0, 0, 0]);
  assert.throws(() => s.engine.handleActions({ setSoundVolume: { value: '9' } }), { message: 'soundVolume requires a finite numeric value' });
});

test('hiding the dialogue UI hides the box but not the characters', () => {
  const s = story([{ dialogue: { mode: 'adv', ui: { resourceId: 'uZJXyWr52c8Q' }, content: [{ text: 'Hi' }] }, character: { items: [{ id: 'h', sprites: [{ id: 'b', resourceId: 'a' }], transformId: 't' }] } }]);
  const count = () => JSON.stringify(s.last().elements).includes('"Hi"');
  assert.equal(count(), true);
  s.engine.handleActions({ hideDialogueUI: {} });
  assert.equal(count(), false);
  assert.ok(findElement(s.last().elements, 'character-container-h'));
  s.engine.handleActions({ nextLine: {} });
  assert.equal(s.engine.selectRuntime().dialogueUIHidden, false, 'a click first shows the UI again');
});

test('overlays and the confirm dialog draw above the story with click blockers', () => {
  const s = story([{}], { mutate: (pd) => { pd.resources.layouts.PRN8EzMybKuk.transitions = [{ type: 'transition', tween: {} }]; } });
  s.complete();
  s.engine.handleActions({ pushOverlay: { resourceId: 'PRN8EzMybKuk' } });
  const rs = s.last();
  assert.deepEqual(rs.elements.map((e) => e.id), ['story', 'overlayStack-0']);
  assert.equal(rs.elements[1].children[0].id, 'overlayStack-0-blocker');
  assert.deepEqual(ids(rs), ['overlayStack-0-transition-0@overlayStack-0'], 'overlay transitions also play on a completed line');
  s.engine.handleActions({ showConfirmDialog: { resourceId: 'w5dpfgGV4xv8', confirmActions: { popOverlay: {} } } });
  assert.deepEqual(s.last().elements.map((e) => e.id), ['story', 'overlayStack-0', 'confirmDialog']);
  s.engine.handleActions({ clearOverlays: {} });
  assert.deepEqual(s.last().elements.map((e) => e.id), ['story']);
});

test('a persistent animation goes on across renders while its duration lasts', () => {
  const clock = { t: 1000 };
  const glow = { resourceId: 'glow', playback: { continuity: 'persistent' } };
  const s = story([{ background: { resourceId: 'a', animations: glow } }, { background: { resourceId: 'a' } }, {}], { now: () => clock.t });
  assert.deepEqual(ids(s.last()), ['bg-cg-animation-transition@bg-cg-background-sprite']);
  clock.t += 200;
  s.complete();
  assert.equal(s.last().animations.length, 1, 'the running persistent animation is carried again');
  next(s);
  assert.equal(s.pointer().lineId, 'l2');
  assert.equal(s.last().animations.length, 1, 'the next line keeps the same background and its animation');
  clock.t += 301;
  next(s);
  assert.equal(s.pointer().lineId, 'l3');
  assert.deepEqual(s.last().animations, [], 'counted from the first build, the 500 ms have passed');
});

test('a load keeps a running persistent background animation when the loaded line carries it', () => {
  const clock = { t: 0 };
  const glow = { resourceId: 'glow', playback: { continuity: 'persistent' } };
  const s = story([{ background: { resourceId: 'a', animations: glow } }, { background: { resourceId: 'a' } }, { background: { resourceId: 'a' } }], { now: () => clock.t });
  next(s);
  s.engine.handleActions({ saveSlot: { slotId: 1 } });
  next(s);
  assert.equal(s.pointer().lineId, 'l3');
  clock.t = 100;
  s.engine.handleActions({ loadSlot: { slotId: 1 } });
  assert.equal(s.pointer().lineId, 'l2');
  assert.deepEqual(ids(s.last()), ['bg-cg-animation-transition@bg-cg-background-sprite']);
  clock.t = 499;
  s.engine.handleActions({ addViewedResource: { resourceId: 'x' } });
  assert.equal(s.last().animations.length, 1, 'the session keeps its first start time');
  clock.t = 500;
  s.engine.handleActions({ addViewedResource: { resourceId: 'y' } });
  assert.deepEqual(s.last().animations, []);
  // a rolled-back view shows everything at rest
  s.engine.handleActions({ rollbackByOffset: { offset: -1 } });
  assert.equal(s.pointer().lineId, 'l1');
  assert.deepEqual(s.last().animations, []);
});

test('a section change with screen animations plays them on the first line of the new section', () => {
  const s = story([{ dialogue: { mode: 'adv', content: [{ text: 'x' }] } }, {}]);
  s.engine.handleActions({ sectionTransition: { sectionId: PROLOGUE, screen: { animations: { resourceId: 'fade' } } } });
  assert.equal(s.pointer().lineId, 'l1');
  assert.deepEqual(ids(s.last()), ['screen-animation-transition@story']);
  s.complete();
  assert.deepEqual(s.last().animations, [], 'the transition ends with the line');
});
