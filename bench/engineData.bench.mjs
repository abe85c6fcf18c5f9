// Engine project data and domain state of documents of about 1 MB and 6 MB,
// each as a ratio to a plain deep walk of the same document measured in the
// same run.
import { performance } from 'node:perf_hooks';
import { toEngineProjectData } from '../web/project/model/engineData.js';
import { buildDomainState } from '../web/project/model/domainState.js';
import { deepCopy } from '../web/project/model/copy.js';

function makeDocument(scale) {
  const col = (items) => ({ items, tree: Object.keys(items).map((id) => ({ id, children: [] })) });
  const files = {};
  const images = {};
  for (let i = 0; i < 40 * scale; i += 1) {
    files[`f${i}`] = { id: `f${i}`, mimeType: 'image/png', size: 1000 + i, sha256: 'ab'.repeat(32) };
    images[`i${i}`] = { id: `i${i}`, type: 'image', name: `Image ${i}`, fileId: `f${i}`, width: 1920, height: 1080 };
  }
  const scenes = {};
  for (let s = 0; s < 10 * scale; s += 1) {
    const sections = {};
    for (let k = 0; k < 4; k += 1) {
      const lines = {};
      for (let l = 0; l < 20; l += 1) {
        lines[`l${s}-${k}-${l}`] = { id: `l${s}-${k}-${l}`, actions: {
          dialogue: { characterId: 'c0', content: [{ text: `Line ${l} of section ${k} in scene ${s}, said with some feeling. ` }, { mention: { id: 'hp' } }] },
          ...(l % 5 === 0 ? { background: { resourceId: `i${l % 40}` }, bgm: { resourceId: 'snd' } } : {}),
          ...(l === 19 ? { sectionTransition: { sceneId: `S${(s + 1) % (10 * scale)}`, sectionId: `S${(s + 1) % (10 * scale)}-0` } } : {}),
        } };
      }
      sections[`S${s}-${k}`] = { id: `S${s}-${k}`, name: `Section ${k}`, lines: col(lines) };
    }
    scenes[`S${s}`] = { id: `S${s}`, type: 'scene', name: `Scene ${s}`, sections: col(sections) };
  }
  const layouts = {};
  for (let n = 0; n < 6 * scale; n += 1) {
    const elements = {};
    for (let e = 0; e < 30; e += 1) {
      elements[`e${e}`] = e % 2
        ? { id: `e${e}`, type: 'text', name: 't', text: 'Menu item', textStyle: { align: 'center' }, x: e, y: e }
        : { id: `e${e}`, type: 'sprite', name: 's', imageId: `i${e % 40}`, click: { payload: { actions: { sfx: { resourceId: 'snd' } } } } };
    }
    layouts[`L${n}`] = { id: `L${n}`, type: 'layout', name: `Layout ${n}`, layoutType: 'general', layoutSchemaVersion: 2, elements: col(elements) };
  }
  return {
    project: { resolution: { width: 1920, height: 1080 } },
    story: { initialSceneId: 'S0' },
    tags: {},
    files: col(files),
    scenes: col(scenes),
    images: col(images),
    sounds: col({ snd: { id: 'snd', type: 'sound', name: 'S', fileId: 'f0' } }),
    characters: col({ c0: { id: 'c0', type: 'character', name: 'Ann', sprites: col({}) } }),
    fonts: col({ font: { id: 'font', type: 'font', name: 'F', fileId: 'f1', fontFamily: 'F' } }),
    colors: col({ c: { id: 'c', type: 'color', name: 'C', hex: '#ffffff' } }),
    textStyles: col({ t: { id: 't', type: 'textStyle', name: 'T', fontId: 'font', colorId: 'c', fontSize: 24, lineHeight: 1.2, fontWeight: '400' } }),
    variables: col({ hp: { id: 'hp', type: 'variable', name: 'HP', variableType: 'number', scope: 'context', default: 0, value: 0 } }),
    layouts: col(layouts), controls: col({}), spritesheets: col({}), videos: col({}), animations: col({}), particles: col({}), transforms: col({}),
  };
}

function measure(fn, minMs = 300) {
  fn();
  let rounds = 0;
  const start = performance.now();
  while (performance.now() - start < minMs || rounds < 3) {
    fn();
    rounds += 1;
  }
  return (performance.now() - start) / rounds;
}

const ratios = [];
for (const [label, scale] of [['1 MB', 4], ['6 MB', 26]]) {
  const doc = makeDocument(scale);
  const size = (JSON.stringify(doc).length / 1e6).toFixed(1);
  const walk = measure(() => deepCopy(doc));
  const engine = measure(() => toEngineProjectData(doc));
  const domain = measure(() => buildDomainState({ repositoryState: doc }));
  console.log(`${label} document (${size} MB of JSON): toEngineProjectData ${(engine / walk).toFixed(1)}x, buildDomainState ${(domain / walk).toFixed(1)}x a plain deep walk`);
  ratios.push(Math.max(engine / walk, domain / walk));
}
// Linear work keeps the ratio to the deep walk flat as the document grows.
const growth = ratios[1] / ratios[0];
console.log(`goal: ratio to the deep walk at 6 MB <= 1.25x the ratio at 1 MB -> ${growth <= 1.25 ? 'met' : 'not met'} (${growth.toFixed(2)}x)`);
