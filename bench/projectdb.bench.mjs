// project.db through the editor against libsqlite3 alone.
//
// Open: projects of 10,000 and 100,000 drafts (a story being written: scenes,
// sections, lines, their edits, renames; the same story in both) with a
// current checkpoint, opened by the repository manager in a fresh host; the
// baseline runs the SELECT statements that open sent, on the same file,
// reading every row. Insert: one draft
// through the project store and the bridge against the same INSERT run
// natively on a copy of the same database. Reported without a goal: the
// first command after opening the large project, steady submissions through
// projectService, and the WAL bytes each command writes.
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { buildDir, startBridgeStdio, tempDir } from '../tests/e2e/lib/host.js';
import { addProjectEntries, commandEvent as eventOf, createTestKeyValueStore, quietLogger, selectOn, writeProject } from '../tests/js/lib/projectFixtures.js';
import { normalizeProjectInfo } from '../web/project/metadata/projectInfo.js';
import { createDesktopStorageAdapter } from '../web/project/desktop/storageAdapter.js';
import { timedProjectOpen } from './lib/projectOpen.mjs';
import { scenePartition, storyScenePartition } from '../web/project/repository/partitions.js';
import { closeProjectStore, openProjectStore } from '../web/project/store/projectStore.js';
import { serviceOver } from '../tests/js/durability/crashTrial.js';

const SIZES = [10_000, 100_000];
const OPENS = 3;
const INSERTS = 200;
const WARM_UP = 20;
// 4: the checkpoint records that the load checked every draft, as this build writes it.
const CACHE_VERSION = '4';
const baselineBin = path.join(buildDir(), 'bench', 'projectdb_baseline');
const cacheRoot = path.join(buildDir(), 'bench-cache', 'projectdb');

const newId = (prefix, n) => prefix + n.toString(36).padStart(11, '0');

/**
 * Drafts as an author writes: per 100, a scene and its section, 20 new lines,
 * 72 edits of those lines (the typing), 6 renames. Past the first 10,000 the
 * story stops growing and only its lines and names are edited, so both
 * projects hold the same story behind histories of different lengths.
 */
const CONTENT_DRAFTS = 10_000;
function storyDrafts(projectId, count, from = 0) {
  const out = [];
  for (let i = from; i < from + count; i++) {
    const block = Math.floor(i / 100) % (CONTENT_DRAFTS / 100);
    const scene = newId('S', block);
    const section = newId('T', block);
    const k = i % 100;
    const line = (n) => newId('L', block * 20 + n);
    const said = (text) => ({ dialogue: { content: [{ text }] } });
    const commandEvent = (...args) => eventOf(...args, `bench-${i}`);
    const growing = i < CONTENT_DRAFTS;
    if (growing && k === 0) out.push(commandEvent(projectId, 'scene.create', storyScenePartition(scene), { sceneId: scene, parentId: null, position: 'last', data: { name: `Scene ${block}` } }));
    else if (growing && k === 1) out.push(commandEvent(projectId, 'section.create', storyScenePartition(scene), { sceneId: scene, sectionId: section, parentId: null, position: 'last', data: { name: 'Start' } }));
    else if (growing && k < 22) out.push(commandEvent(projectId, 'line.create', scenePartition(scene), { sectionId: section, position: 'last', lines: [{ lineId: line(k - 2), data: { actions: said('') } }] }));
    else if (k < 94) {
      const text = `Line ${k} of the story, said with some feeling and a little more.`.slice(0, 8 + ((i + k) % 50));
      out.push(commandEvent(projectId, 'line.update_actions', scenePartition(scene), { lineId: line(k % 20), data: said(text) }));
    } else out.push(commandEvent(projectId, 'scene.update', storyScenePartition(scene), { sceneId: scene, data: { name: `Scene ${block} (take ${i})` } }));
  }
  return out;
}

const projectIdOf = (size) => `bench${size}`;

/** The project of `size` drafts under the cache, generated once, its checkpoint current. */
async function cachedProject(size) {
  const root = path.join(cacheRoot, String(size));
  const projectPath = path.join(root, projectIdOf(size));
  const stamp = path.join(root, 'ready');
  if (existsSync(stamp) && readFileSync(stamp, 'utf8') === CACHE_VERSION) return projectPath;
  rmSync(root, { recursive: true, force: true });
  mkdirSync(root, { recursive: true });
  const started = performance.now();
  const host = startBridgeStdio({ grant: [root] });
  try {
    const projectId = projectIdOf(size);
    await writeProject({ invoke: host.invoke, root, name: projectId, projectId });
    const store = await openProjectStore({ invoke: host.invoke, projectPath, projectId, logger: quietLogger });
    for (let from = 0; from < size; from += 2000) await store.insertDrafts(storyDrafts(projectId, Math.min(2000, size - from), from));
    await store.close();
    await openWith(host.invoke, projectPath, projectId); // writes the checkpoint
  } finally {
    await host.close();
  }
  writeFileSync(stamp, CACHE_VERSION);
  console.log(`  generated ${size} drafts in ${((performance.now() - started) / 1000).toFixed(0)} s (cached in ${root})`);
  return projectPath;
}

// The project list entry as the editor keeps it once the project has been
// opened: with the name, description and icon the open mirrors into it, so
// that a reopen finds nothing to write.
async function listEntry(projectPath, projectId) {
  const host = startBridgeStdio({ grant: [path.dirname(projectPath)] });
  try {
    const [row] = await selectOn(host.invoke, projectPath, 'SELECT value FROM app_state WHERE key = $1', ['projectInfo']);
    const info = normalizeProjectInfo(row ? JSON.parse(row.value) : undefined);
    return { id: projectId, projectPath, name: info.name, description: info.description, iconFileId: info.iconFileId };
  } finally {
    await host.close();
  }
}

async function openWith(invoke, projectPath, projectId, entry = { id: projectId, projectPath }) {
  const db = createTestKeyValueStore(invoke);
  await addProjectEntries(db, [entry]);
  const storageAdapter = createDesktopStorageAdapter({ invoke, fsExists: (p) => invoke('plugin:fs|exists', { path: p, options: {} }), logger: quietLogger });
  return timedProjectOpen({ invoke, db, storageAdapter, projectId, projectPath });
}

/**
 * The host road with the project database's statements recorded. The
 * statements of a batch are recorded one by one, those of an atomic batch
 * between the BEGIN and COMMIT the host runs around them (`bracket`).
 */
function recording(invoke, dbFile) {
  const statements = [];
  return {
    statements,
    invoke: (cmd, args) => {
      if ((cmd === 'plugin:sql|select' || cmd === 'plugin:sql|execute') && args?.db === `sqlite:${dbFile}`) {
        statements.push({ cmd, query: args.query, values: args.values ?? [] });
      }
      if (cmd === 'plugin:sql|batch' && args?.db === `sqlite:${dbFile}` && args.statements.length > 0) {
        const atomic = args.atomic !== false;
        if (atomic) statements.push({ cmd: 'plugin:sql|execute', query: 'BEGIN', values: [], bracket: true });
        for (const st of args.statements) statements.push({ cmd: st.rows ? 'plugin:sql|select' : 'plugin:sql|execute', query: st.query, values: st.values ?? [] });
        if (atomic) statements.push({ cmd: 'plugin:sql|execute', query: 'COMMIT', values: [], bracket: true });
      }
      return invoke(cmd, args);
    },
  };
}

function baseline(mode, dbFile, input) {
  const run = spawnSync(baselineBin, [mode, dbFile], { input: JSON.stringify(input), maxBuffer: 1 << 26 });
  if (run.status !== 0) throw new Error(`baseline ${mode}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

async function benchOpen(size) {
  const projectPath = await cachedProject(size);
  const projectId = projectIdOf(size);
  const dbFile = path.join(projectPath, 'project.db');
  const entry = await listEntry(projectPath, projectId);
  const opens = [];
  let selects = [];
  for (let i = 0; i < OPENS; i++) {
    const host = startBridgeStdio({ grant: [path.dirname(projectPath)] });
    try {
      const road = recording(host.invoke, dbFile);
      opens.push(await openWith(road.invoke, projectPath, projectId, entry));
      selects = road.statements.filter((s) => s.cmd === 'plugin:sql|select' || s.bracket);
    } finally {
      await host.close();
    }
  }
  const raws = [];
  let rows = 0;
  for (let i = 0; i < OPENS; i++) {
    const r = baseline('select', dbFile, selects);
    raws.push(r.ms);
    rows = r.rows;
  }
  return { size, open: Math.min(...opens), raw: Math.min(...raws), selects: selects.filter((s) => !s.bracket).length, rows };
}

const p50 = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const mean = (list) => list.reduce((a, b) => a + b, 0) / list.length;

async function benchInsert() {
  const source = await cachedProject(SIZES[0]);
  const work = tempDir('qz-bench-insert-');
  const projectId = projectIdOf(SIZES[0]);
  const projectPath = path.join(work.dir, projectId);
  mkdirSync(projectPath);
  for (const f of ['project.db', 'project.db-wal', 'project.db-shm']) {
    if (existsSync(path.join(source, f))) copyFileSync(path.join(source, f), path.join(projectPath, f));
  }
  const copy = path.join(work.dir, 'copy.db');
  const dbFile = path.join(projectPath, 'project.db');
  const host = startBridgeStdio({ grant: [work.dir] });
  try {
    const store = await openProjectStore({ invoke: host.invoke, projectPath, projectId, logger: quietLogger });
    const drafts = storyDrafts(projectId, WARM_UP + INSERTS, SIZES[0]);
    for (const d of drafts.slice(0, WARM_UP)) await store.insertDraft(d);
    await store.close();
    await closeProjectStore({ projectPath, invoke: host.invoke });
    // The baseline's database: the same file as it stands before the measured inserts.
    for (const suffix of ['', '-wal', '-shm']) {
      if (existsSync(dbFile + suffix)) copyFileSync(dbFile + suffix, copy + suffix);
    }
    const road = recording(host.invoke, dbFile);
    const measured = await openProjectStore({ invoke: road.invoke, projectPath, projectId, logger: quietLogger });
    await measured.insertDraft(drafts[WARM_UP]); // opens the connection
    const opening = road.statements.map(({ query, values }) => ({ query, values }));
    const times = [];
    const groups = [];
    for (const d of drafts.slice(WARM_UP + 1)) {
      const before = road.statements.length;
      const started = performance.now();
      await measured.insertDraft(d);
      times.push(performance.now() - started);
      groups.push(road.statements.slice(before).map(({ query, values }) => ({ query, values })));
    }
    await measured.close();
    // Same statements, in the same order, from the same starting file.
    const raw = baseline('insert', copy, [opening, ...groups]).ms.slice(1);
    return { count: times.length, p50: p50(times), mean: mean(times), rawP50: p50(raw), rawMean: mean(raw), statements: groups[0].length };
  } finally {
    await host.close();
    work.remove();
  }
}

const p95 = (list) => [...list].sort((a, b) => a - b)[Math.min(list.length - 1, Math.floor(list.length * 0.95))];
const STEADY = 100;
const WAL_COMMANDS = 40;

/** Commands through projectService on a copy of the large project, in a fresh host. */
async function benchService(size) {
  const source = await cachedProject(size);
  const work = tempDir('qz-bench-service-');
  const projectId = projectIdOf(size);
  const projectPath = path.join(work.dir, projectId);
  mkdirSync(projectPath);
  for (const f of ['project.db', 'project.db-wal', 'project.db-shm']) {
    if (existsSync(path.join(source, f))) copyFileSync(path.join(source, f), path.join(projectPath, f));
  }
  const host = startBridgeStdio({ grant: [work.dir] });
  const db = `sqlite:${path.join(projectPath, 'project.db')}`;
  try {
    const { service, db: appDb } = serviceOver({ invoke: host.invoke, projectId });
    await addProjectEntries(appDb, [await listEntry(projectPath, projectId)]);
    const rename = (k) => service.updateSceneItem({ sceneId: newId('S', k % 100), data: { name: `Bench rename ${k}` } });
    const timed = async (k) => {
      const started = performance.now();
      const r = await rename(k);
      if (r?.valid === false) throw new Error(`bench command refused: ${JSON.stringify(r)}`);
      return performance.now() - started;
    };
    const opened = performance.now();
    await service.ensureRepository();
    const openMs = performance.now() - opened;
    const first = await timed(0);
    const steady = [];
    for (let k = 1; k <= STEADY; k++) steady.push(await timed(k));
    // WAL bytes of each command: the log is truncated before it and its size
    // read after it (the store's own passive checkpoints never shrink the
    // file), the last window held open past the views' checkpoint debounce.
    const walFile = path.join(projectPath, 'project.db-wal');
    const [{ page_size: pageSize }] = await host.invoke('plugin:sql|select', { db, query: 'PRAGMA page_size', values: [] });
    const truncate = async () => {
      for (;;) {
        const [row] = await host.invoke('plugin:sql|select', { db, query: 'PRAGMA wal_checkpoint(TRUNCATE)', values: [] });
        if (Number(Object.values(row)[0]) === 0) return;
        await new Promise((r) => setTimeout(r, 50));
      }
    };
    let walBytes = 0;
    for (let k = 0; k < WAL_COMMANDS; k++) {
      await truncate();
      await rename(1000 + k);
      if (k === WAL_COMMANDS - 1) await new Promise((r) => setTimeout(r, 1500));
      walBytes += Math.max(0, (existsSync(walFile) ? statSync(walFile).size : 0) - 32);
    }
    const frames = walBytes / (Number(pageSize) + 24);
    await service.releaseCurrentRepository();
    await closeProjectStore({ projectPath, invoke: host.invoke });
    return { openMs, first, p50: p50(steady), p95: p95(steady), walBytes: walBytes / WAL_COMMANDS, frames };
  } finally {
    await host.close();
    work.remove();
  }
}

if (!existsSync(baselineBin)) {
  console.error(`missing ${baselineBin}: run make build first`);
  process.exit(1);
}
const opens = [];
for (const size of SIZES) opens.push(await benchOpen(size));
for (const o of opens) {
  console.log(`open ${o.size} drafts: open ${o.open.toFixed(0)} ms, raw ${o.raw.toFixed(1)} ms (${o.selects} SELECTs, ${o.rows} rows), open / raw = ${(o.open / o.raw).toFixed(2)} (goal <= 1.5)`);
}
console.log(`open(${SIZES[1]}) / open(${SIZES[0]}) = ${(opens[1].open / opens[0].open).toFixed(2)} (goal: about 1)`);
const ins = await benchInsert();
console.log(`insertDraft x${ins.count} (${ins.statements} statement(s) each): p50 ${ins.p50.toFixed(2)} ms vs raw ${ins.rawP50.toFixed(2)} ms = ${(ins.p50 / ins.rawP50).toFixed(2)}; mean ${ins.mean.toFixed(2)} ms vs raw ${ins.rawMean.toFixed(2)} ms = ${(ins.mean / ins.rawMean).toFixed(2)} (goal <= 1.5)`);
const svc = await benchService(SIZES[1]);
console.log(`projectService on ${SIZES[1]} drafts: open ${svc.openMs.toFixed(0)} ms, first command ${svc.first.toFixed(1)} ms, steady x${STEADY} p50 ${svc.p50.toFixed(1)} ms p95 ${svc.p95.toFixed(1)} ms, WAL ${svc.walBytes.toFixed(0)} bytes per command (${svc.frames.toFixed(0)} frames for ${WAL_COMMANDS})`);
