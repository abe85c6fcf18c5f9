// Cost of a one-command batch on synthetic documents, through the command
// engine and end to end through applyCommandsToRepositoryState, as ratios
// against two copies of the same document measured in the same run:
// structuredClone and the project's own deep copy (the cheaper, and so the
// honest, baseline).
//
// Two end-to-end cases: the first batch on a document read from storage
// (checked in full and frozen-copied once), and a batch on the repository's
// own document (the previous batch's result, as the repository folds its
// events), editing the first line and the last line of the story.
//
// Goals, on the repository's own document: the batch grows at most 1.5x from
// 2,600 to 20,000 lines, and costs well under one deep copy of the document
// (at most 0.5x).
//
// The run is repeated with a young generation large enough for one copy of
// the document, which shows the cost without promotion effects.

import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { applyCommandsToState, createCommandEngine, validateRepositoryState } from '../web/project/model/engine.js';
import { COMMAND_DEFINITIONS } from '../web/project/model/commands/index.js';
import { emptyDocument } from '../web/project/model/testing.js';
import { deepCopy } from '../web/project/model/copy.js';
import { applyCommandsToRepositoryState } from '../web/project/repository/modelAdapter.js';

function syntheticDocument(lineCount) {
  const doc = emptyDocument();
  const files = doc.files;
  const images = doc.images;
  for (let i = 0; i < 200; i += 1) {
    const fileId = `file${i}`;
    files.items[fileId] = { id: fileId, mimeType: 'image/png', size: 1000 + i, sha256: 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855' };
    files.tree.push({ id: fileId, children: [] });
    const imageId = `image${i}`;
    images.items[imageId] = { id: imageId, type: 'image', name: `Image ${i}`, fileId, width: 1920, height: 1080 };
    images.tree.push({ id: imageId, children: [] });
  }
  const linesPerSection = 100;
  const sectionsPerScene = 10;
  let made = 0;
  for (let s = 0; made < lineCount; s += 1) {
    const sceneId = `scene${s}`;
    const sections = { items: {}, tree: [] };
    for (let c = 0; c < sectionsPerScene && made < lineCount; c += 1) {
      const sectionId = `${sceneId}_section${c}`;
      const lines = { items: {}, tree: [] };
      for (let l = 0; l < linesPerSection && made < lineCount; l += 1, made += 1) {
        const lineId = `${sectionId}_line${l}`;
        lines.items[lineId] = {
          id: lineId,
          actions: {
            dialogue: { characterId: 'hero', content: [{ text: `Line ${made}: the quick brown fox.` }] },
            background: { resourceId: `image${made % 200}` },
            character: { items: [{ id: 'hero', sprites: [{ id: 'smile' }], transformId: 'left' }] },
          },
        };
        lines.tree.push({ id: lineId });
      }
      sections.items[sectionId] = { id: sectionId, name: `Section ${c}`, lines };
      sections.tree.push({ id: sectionId, children: [] });
    }
    doc.scenes.items[sceneId] = { id: sceneId, type: 'scene', name: `Scene ${s}`, sections };
    doc.scenes.tree.push({ id: sceneId, children: [] });
  }
  doc.story.initialSceneId = 'scene0';
  return doc;
}

// One-line edit, the most common command while writing a story.
const touch = {
  type: 'bench.touch',
  validatePayload: () => undefined,
  validateAgainstState: () => undefined,
  reduce: ({ state }) => {
    const line = state.scenes.items.scene0.sections.items.scene0_section0.lines.items.scene0_section0_line0;
    line.actions = { dialogue: { content: [{ text: 'edited' }] } };
  },
};
const definitions = COMMAND_DEFINITIONS.some((d) => d.type === 'line.update_actions') ? COMMAND_DEFINITIONS : [...COMMAND_DEFINITIONS, touch];
const applyCommandsEngine = { applyCommandsToState };
const engine = definitions === COMMAND_DEFINITIONS ? applyCommandsEngine : createCommandEngine(definitions);
const editOf = (lineId) => ({ type: 'line.update_actions', payload: { lineId, data: { dialogue: { content: [{ text: 'edited' }] } } } });
const command = definitions === COMMAND_DEFINITIONS ? editOf('scene0_section0_line0') : { type: 'bench.touch', payload: {} };

function lastLineId(doc) {
  const scenes = Object.values(doc.scenes.items);
  const sections = Object.values(scenes.at(-1).sections.items);
  return Object.keys(sections.at(-1).lines.items).at(-1);
}

function fastest(fn, runs) {
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    globalThis.gc?.();
    const t0 = process.hrtime.bigint();
    fn();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  times.sort((a, b) => a - b);
  return times[0]; // the fastest run: least disturbed by other load on the machine
}

function measure(lineCount, runs) {
  const doc = syntheticDocument(lineCount);
  const bytes = JSON.stringify(doc).length;
  const endToEnd = () => applyCommandsToRepositoryState({ repositoryState: doc, commands: [command] });
  // Warm up every path before timing it.
  for (let i = 0; i < 3; i += 1) {
    structuredClone(doc);
    deepCopy(doc);
    engine.applyCommandsToState({ state: doc, commands: [command] });
    if (engine === applyCommandsEngine) endToEnd();
    validateRepositoryState({ state: doc });
  }
  const result = engine.applyCommandsToState({ state: doc, commands: [command] });
  if (!result.valid) throw new Error(`benchmark batch failed: ${result.error.message}`);
  const clone = fastest(() => structuredClone(doc), runs);
  const copy = fastest(() => deepCopy(doc), runs);
  const batch = fastest(() => engine.applyCommandsToState({ state: doc, commands: [command] }), runs);
  const adapter = engine === applyCommandsEngine ? fastest(endToEnd, runs) : NaN;
  const validate = fastest(() => validateRepositoryState({ state: doc }), runs);
  // The repository's own document: what the previous batch returned.
  const own = applyCommandsToRepositoryState({ repositoryState: doc, commands: [] }).repositoryState;
  const onOwn = (edit) => () => {
    const r = applyCommandsToRepositoryState({ repositoryState: own, commands: [edit] });
    if (!r.valid) throw new Error(`benchmark batch failed: ${r.error.message}`);
  };
  const last = editOf(lastLineId(doc));
  for (let i = 0; i < 200; i += 1) { onOwn(command)(); onOwn(last)(); }
  const ownFirst = fastest(onOwn(command), 500);
  const ownLast = fastest(onOwn(last), 500);
  return { lineCount, bytes, clone, copy, batch, adapter, validate, ownFirst, ownLast };
}

const fmt = (x) => x.toFixed(2);
const fmt4 = (x) => x.toFixed(4);
const child = process.env.QZ_BENCH_YOUNG_GENERATION === '1';
console.log(child ? '-- with --max-semi-space-size=64' : '-- default heap settings');
const rows = [measure(2600, 15), measure(10000, 9), measure(20000, 9)];
for (const r of rows) {
  console.log(`${r.lineCount} lines, ${(r.bytes / 1e6).toFixed(1)} MB (deepCopy ${fmt(r.copy)} ms, structuredClone ${fmt(r.clone)} ms):`);
  console.log(`  document from storage: engine batch ${fmt(r.batch / r.copy)}x deepCopy (${fmt(r.batch / r.clone)}x structuredClone); end to end ${fmt(r.adapter / r.copy)}x deepCopy (${fmt(r.adapter / r.clone)}x structuredClone); validateRepositoryState ${fmt(r.validate / r.copy)}x deepCopy`);
  console.log(`  repository's own document, end to end: first line ${fmt4(r.ownFirst / r.copy)}x deepCopy (${fmt(r.ownFirst * 1000)} us), last line ${fmt4(r.ownLast / r.copy)}x deepCopy (${fmt(r.ownLast * 1000)} us)`);
}
const [small, half, full] = rows;
console.log(`growth 10000 -> 20000 lines: own document first line ${fmt(full.ownFirst / half.ownFirst)}x, last line ${fmt(full.ownLast / half.ownLast)}x; from storage end to end ${fmt(full.adapter / half.adapter)}x, deepCopy ${fmt(full.copy / half.copy)}x`);
const growth = Math.max(full.ownFirst / small.ownFirst, full.ownLast / small.ownLast);
const worst = Math.max(...rows.map((r) => Math.max(r.ownFirst, r.ownLast) / r.copy));
console.log(`goal: a batch on the repository's own document grows <= 1.50x from 2600 to 20000 lines -> ${growth <= 1.5 ? 'met' : 'not met'} (worst ${fmt(growth)}x)`);
console.log(`goal: a batch on the repository's own document <= 0.50x deepCopy of the document -> ${worst <= 0.5 ? 'met' : 'not met'} (worst ${fmt4(worst)}x)`);

if (!child) {
  const run = spawnSync(process.execPath, ['--max-semi-space-size=64', fileURLToPath(import.meta.url)], {
    stdio: 'inherit', env: { ...process.env, QZ_BENCH_YOUNG_GENERATION: '1' },
  });
  process.exitCode = run.status ?? 1;
}
