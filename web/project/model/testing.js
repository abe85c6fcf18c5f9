// Small document builders shared by the model's tests.
import { deepFreeze } from '../../values/values.js';
import { createEmptyResourceCollections } from './document.js';

export { deepFreeze };

/** A collection from items (tree built flat in key order unless given). */
export function collection(items = {}, tree) {
  return { items, tree: tree ?? Object.keys(items).map((id) => ({ id, children: [] })) };
}

/** A minimal valid document, with `overrides` replacing top-level keys. */
export function emptyDocument(overrides = {}) {
  const doc = {
    project: {},
    story: { initialSceneId: null },
    tags: createEmptyResourceCollections(),
  };
  for (const key of ['scenes', 'files', 'images', 'spritesheets', 'sounds', 'videos', 'animations', 'particles',
    'characters', 'fonts', 'transforms', 'colors', 'textStyles', 'variables', 'layouts', 'controls']) {
    doc[key] = { items: {}, tree: [] };
  }
  return Object.assign(doc, overrides);
}

const node = (id, children) => (children ? { id, children } : { id, children: [] });

/**
 * A valid document holding at least one item of every kind, with working
 * references between them (fonts and colours of text styles, files, tags,
 * masks, sprites and elements).
 */
export function richDocument() {
  const doc = emptyDocument();
  doc.project = { resolution: { width: 1920, height: 1080 } };
  doc.story = { initialSceneId: 'scene1' };
  const file = (id) => ({ id, mimeType: 'image/png', size: 10, sha256: 'ab' });
  doc.files = collection({ ff: { id: 'ff', type: 'folder', name: 'Files' }, f1: file('f1'), f2: file('f2'), f3: file('f3'), unused: file('unused') },
    [node('ff', [{ id: 'f1' }, { id: 'f2' }]), { id: 'f3' }, { id: 'unused' }]);
  doc.tags.images = collection({ t1: { id: 't1', type: 'tag', name: 'Red', color: '#ff0000' }, t2: { id: 't2', type: 'tag', name: 'Blue' } },
    [{ id: 't1' }, { id: 't2' }]);
  doc.tags['characterSprites:hero'] = collection({ st: { id: 'st', type: 'tag', name: 'Happy' } }, [{ id: 'st' }]);
  doc.images = collection({
    imgFolder: { id: 'imgFolder', type: 'folder', name: 'Backgrounds' },
    img1: { id: 'img1', type: 'image', name: 'Sky', fileId: 'f1', thumbnailFileId: 'f2', width: 10, height: 20, tagIds: ['t1'] },
    img2: { id: 'img2', type: 'image', name: 'Sea', fileId: 'f1' },
  }, [node('imgFolder', [node('img1')]), node('img2')]);
  doc.spritesheets = collection({
    sheet: { id: 'sheet', type: 'spritesheet', name: 'Run', fileId: 'f1', jsonData: { frames: {} }, animations: { run: { frames: [0, 1], fps: 12, loop: true } } },
  });
  doc.sounds = collection({ snd: { id: 'snd', type: 'sound', name: 'Click', fileId: 'f3', waveformDataFileId: null, duration: 1.5 } });
  doc.videos = collection({ vid: { id: 'vid', type: 'video', name: 'Intro', fileId: 'f3', thumbnailFileId: 'f2' } });
  doc.animations = collection({
    fade: { id: 'fade', type: 'animation', name: 'Fade', animation: { type: 'update', tween: { alpha: { initialValue: 0, keyframes: [{ value: 1, duration: 300, easing: 'easeInQuad' }] } } } },
    wipe: { id: 'wipe', type: 'animation', name: 'Wipe', animation: { type: 'transition', prev: { tween: { alpha: { keyframes: [] } } }, mask: { kind: 'single', imageId: 'img2', progress: { keyframes: [{ value: 1, duration: 500 }] } } } },
  });
  doc.particles = collection({ snow: { id: 'snow', type: 'particle', name: 'Snow', width: 100, height: 50, seed: 3, modules: { emission: {}, appearance: {} } } });
  doc.characters = collection({
    hero: {
      id: 'hero', type: 'character', name: 'Hero', spriteGroups: [{ id: 'g1', name: 'Smile', tags: ['st'] }],
      sprites: collection({ sp1: { id: 'sp1', type: 'image', name: 'Smile', fileId: 'f1', tagIds: ['st'] }, spf: { id: 'spf', type: 'folder', name: 'Poses' } }),
    },
  });
  doc.fonts = collection({ font1: { id: 'font1', type: 'font', name: 'Serif', fileId: 'f3', fontFamily: 'Serif' } });
  doc.transforms = collection({ left: { id: 'left', type: 'transform', name: 'Left', x: 0, y: 0, scaleX: 1, scaleY: 1, anchorX: 0.5, anchorY: 1, rotation: 0, preview: { background: { imageId: 'img2' } } } });
  doc.colors = collection({ white: { id: 'white', type: 'color', name: 'White', hex: '#FFFFFF' }, black: { id: 'black', type: 'color', name: 'Black', hex: '#000000' } });
  doc.textStyles = collection({ body: { id: 'body', type: 'textStyle', name: 'Body', fontId: 'font1', colorId: 'white', strokeColorId: 'black', fontSize: 24, lineHeight: 1.2, fontWeight: '400' } });
  doc.variables = collection({
    score: { id: 'score', type: 'variable', name: 'Score', variableType: 'number', scope: 'context', default: 0, value: 0 },
    mood: { id: 'mood', type: 'variable', name: 'Mood', variableType: 'string', scope: 'device', default: 'a', value: 'a', isEnum: true, enumValues: ['a', 'b'] },
  });
  doc.layouts = collection({
    frag: { id: 'frag', type: 'layout', name: 'Fragment', layoutType: 'general', layoutSchemaVersion: 2, isFragment: true, elements: collection() },
    main: {
      id: 'main', type: 'layout', name: 'Main', layoutType: 'dialogue-adv', layoutSchemaVersion: 2,
      elements: collection({
        box: { id: 'box', type: 'container', name: 'Box', direction: 'horizontal' },
        pic: { id: 'pic', type: 'sprite', name: 'Pic', imageId: 'img1', blur: { kernelSize: 5 }, conditionalOverrides: [{ when: { target: 'variables.score', op: 'eq', value: 1 }, set: { imageId: 'img2', opacity: 0.5 } }] },
        label: { id: 'label', type: 'text', name: 'Label', textStyleId: 'body', clickSoundId: 'snd' },
        runner: { id: 'runner', type: 'spritesheet-animation', name: 'Runner', resourceId: 'sheet', animationName: 'run' },
        fx: { id: 'fx', type: 'particle', name: 'Fx', particleId: 'snow' },
        ref: { id: 'ref', type: 'fragment-ref', name: 'Ref', fragmentLayoutId: 'frag' },
        slider: { id: 'slider', type: 'slider', name: 'Volume', variableId: 'score', min: 0, max: 1 },
      }, [node('box', [node('pic'), node('label')]), node('runner'), node('fx'), node('ref'), node('slider')]),
    },
  });
  doc.controls = collection({ keys: { id: 'keys', type: 'control', name: 'Keys', keyboard: { esc: {} }, elements: collection({ hit: { id: 'hit', type: 'rect', name: 'Hit', hoverSoundId: 'snd' } }) } });
  doc.scenes = collection({
    sceneFolder: { id: 'sceneFolder', type: 'folder', name: 'Act 1', position: { x: 1 } },
    scene1: {
      id: 'scene1', type: 'scene', name: 'Opening', position: { x: 0, y: 0 },
      sections: collection({
        sec1: { id: 'sec1', name: 'Start', lines: collection({ l1: { id: 'l1', actions: { dialogue: { content: [{ text: 'Hi' }], characterId: 'hero' } } }, l2: { id: 'l2', actions: {} } }, [{ id: 'l1' }, { id: 'l2' }]) },
        sec2: { id: 'sec2', name: 'Next', lines: collection() },
      }, [node('sec1', [node('sec2')])]),
    },
    scene2: { id: 'scene2', type: 'scene', name: 'Second', sections: collection({ sec3: { id: 'sec3', name: 'Only', lines: collection() } }) },
  }, [node('sceneFolder', [node('scene1')]), node('scene2')]);
  return doc;
}
