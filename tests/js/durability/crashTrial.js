// One crash trial over the real host: a project made from the template by
// projectService, a seeded stream of submissions (some started before the
// previous one returned), SIGKILL at a seeded statement as it passes the
// bridge, then a fresh host that reopens the project through projectService.
// What the bridge saw (draft INSERTs, transactions, confirmed writes) is
// recorded so the checks need nothing from the code under test.
import { AsyncLocalStorage } from 'node:async_hooks';
import path from 'node:path';
import { startBridgeStdio } from '../../e2e/lib/host.js';
import { addProjectEntries, createTestKeyValueStore, quietLogger, templateFromDisk } from '../lib/projectFixtures.js';
import { createDesktopProjectAdapters } from '../../../web/project/desktop/projectAdapters.js';
import { createProjectService } from '../../../web/project/service/projectService.js';
import { createIdGenerator } from '../../../web/project/model/ids.js';
import { closeProjectStore, openProjectStore } from '../../../web/project/store/projectStore.js';
import { readProjectEvents } from '../../../web/project/repository/projectEvents.js';
import { applyRepositoryEvents, createEmptyRepositoryState } from '../../../web/project/repository/modelAdapter.js';

// Facts of the default template.
export const TEMPLATE = { title: 'Lukcr7B6aXJj', prologue: 's2ZCvYbVSVEH', prologueSection: 'vVsBKgmCcNHX', layout: 'uZJXyWr52c8Q', image: 'F1cCfmybW15b' };

/** A small seeded generator (mulberry32). */
export function seededRandom(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (n) => Math.floor(next() * n),
    pick: (list) => list[Math.floor(next() * list.length)],
    getRandomValues(bytes) {
      for (let i = 0; i < bytes.length; i += 1) bytes[i] = Math.floor(next() * 256);
      return bytes;
    },
  };
}

const KILL_KINDS = ['insert_in_list', 'commit', 'checkpoint_write', 'wal_checkpoint', 'any_statement'];

function kindOf(cmd, args) {
  if (!String(args?.db ?? '').endsWith('project.db')) return 'other';
  const q = String(args?.query ?? '').trim().toUpperCase();
  if (q.startsWith('BEGIN')) return 'begin';
  if (q.startsWith('COMMIT')) return 'commit';
  if (q.startsWith('ROLLBACK')) return 'rollback';
  if (q.startsWith('INSERT INTO LOCAL_DRAFTS')) return 'insert_draft';
  if (q.includes('INTO MATERIALIZED_VIEW_STATE')) return 'checkpoint_write';
  if (q.startsWith('PRAGMA WAL_CHECKPOINT')) return 'wal_checkpoint';
  return cmd === 'plugin:sql|execute' || cmd === 'plugin:sql|select' ? 'statement' : 'other';
}

/**
 * The host road with a recorder in front: draft ids in the order their INSERT
 * was sent, the transactions with their ids, the ids whose write the host
 * confirmed (an INSERT outside a transaction, or the COMMIT of its
 * transaction), and a kill switch armed for the `nth` statement of `kind`.
 */
function recordingRoad(host, ops) {
  const record = { sent: [], transactions: [], confirmed: new Set(), killedAt: null };
  let open = null;
  let armed = null;
  let seen = 0;
  let dead = false;
  const invoke = async (cmd, args) => {
    if (dead) throw Object.assign(new Error('host killed'), { code: 'host_killed' });
    const kind = kindOf(cmd, args);
    let tx = open;
    let id;
    let inList = false;
    if (kind === 'begin') {
      open = { ids: [], committed: false };
      record.transactions.push(open);
      tx = open;
    } else if (kind === 'insert_draft') {
      id = args.values[0];
      record.sent.push(id);
      const step = ops.getStore();
      inList = Boolean(tx) || (step?.list === true && step.ids.length > 0);
      step?.ids.push(id);
      open?.ids.push(id);
    } else if (kind === 'commit' || kind === 'rollback') {
      open = null;
    }
    let kill = false;
    if (armed && kind !== 'other') {
      const hit = armed.kind === 'any_statement' || armed.kind === kind
        || (armed.kind === 'insert_in_list' && kind === 'insert_draft' && inList);
      kill = hit && (seen += 1) >= armed.nth;
    }
    // Killed either just before the statement reaches the host or just after.
    if (kill && armed.before) {
      dead = true;
      record.killedAt = { kind, before: true, statement: String(args?.query ?? '').slice(0, 60) };
      host.child.kill('SIGKILL');
      throw Object.assign(new Error('host killed'), { code: 'host_killed' });
    }
    const reply = host.invoke(cmd, args);
    if (kill) {
      dead = true;
      record.killedAt = { kind, before: false, statement: String(args?.query ?? '').slice(0, 60) };
      host.child.kill('SIGKILL');
    }
    const value = await reply;
    if (kind === 'insert_draft' && !tx) record.confirmed.add(id);
    if (kind === 'commit' && tx) {
      tx.committed = true;
      tx.ids.forEach((x) => record.confirmed.add(x));
    }
    return value;
  };
  return {
    invoke,
    record,
    arm: (plan) => { armed = plan; },
    isDead: () => dead,
    kill() {
      if (!dead) {
        dead = true;
        record.killedAt = { kind: 'end_of_stream' };
        host.child.kill('SIGKILL');
      }
    },
  };
}

/** projectService over a host road, with seeded ids. */
export function serviceOver({ invoke, projectId, random, logger = quietLogger }) {
  const adapters = createDesktopProjectAdapters({ invoke, fetch: templateFromDisk, creatorVersion: 1, logger, collabLog: () => {} });
  const db = createTestKeyValueStore(invoke);
  const router = { getPayload: () => ({ p: projectId }) };
  const idGenerator = random ? createIdGenerator(random) : undefined;
  const service = createProjectService({ router, db, creatorVersion: 1, logger, ...(idGenerator ? { idGenerator } : {}), ...adapters });
  return { service, db };
}

const said = (text) => ({ dialogue: { content: text } });
const sha = 'a'.repeat(64);

// A step submitted as one list of commands (stored whole or not at all).
const listStep = (run) => Object.assign(run, { list: true });

/** The seeded stream: each step is a function of the service returning its promise. */
function submissionStream(rnd, id, length) {
  const scenes = [TEMPLATE.title, TEMPLATE.prologue];
  const sections = [{ sectionId: TEMPLATE.prologueSection, lines: [] }];
  const elements = [];
  const steps = [];
  const choices = [
    () => {
      const sceneId = id();
      const section = { sectionId: id(), lines: [id(), id()] };
      scenes.push(sceneId);
      sections.push(section);
      return listStep((s) => s.createSceneWithInitialContent({
        sceneId, sectionId: section.sectionId, name: `Scene ${sceneId}`, sectionName: 'Start',
        lines: section.lines.map((lineId) => ({ lineId, data: { actions: said(lineId) } })),
      }));
    },
    () => {
      const section = rnd.pick(sections);
      const sceneId = rnd.pick(scenes);
      return listStep((s) => s.moveSectionItem({ sectionId: section.sectionId, sceneId }));
    },
    () => {
      const section = rnd.pick(sections);
      if (section.lines.length === 0) return null;
      const kept = section.lines.filter(() => rnd.next() < 0.7);
      const lines = [...kept.map((lineId) => ({ id: lineId, actions: said(`${lineId}!`) })), { id: id(), actions: said('new') }];
      section.lines = lines.map((l) => l.id);
      return listStep((s) => s.syncSectionLinesSnapshot({ sectionId: section.sectionId, lines }));
    },
    () => {
      const imageId = id();
      const fileId = id();
      return (s) => s.createImage({ imageId, data: { type: 'image', name: `Pic ${imageId}`, fileId }, position: 'first', fileRecords: [{ id: fileId, mimeType: 'image/png', size: 3 + rnd.int(100), sha256: sha }] });
    },
    () => {
      const elementId = id();
      elements.push(elementId);
      return (s) => s.createLayoutElement({ layoutId: TEMPLATE.layout, elementId, data: { type: 'rect', name: 'Box', x: rnd.int(100), y: 0, width: 10, height: 10 } });
    },
    () => {
      if (elements.length === 0) return null;
      const elementId = rnd.pick(elements);
      return (s) => s.updateLayoutElement({ layoutId: TEMPLATE.layout, elementId, data: { name: `B${rnd.int(1000)}`, x: rnd.int(500) } });
    },
    () => {
      const sceneId = rnd.pick(scenes);
      return (s) => s.updateSceneItem({ sceneId, data: { name: `Renamed ${rnd.int(1000)}` } });
    },
  ];
  while (steps.length < length) {
    const step = rnd.pick(choices)();
    if (step) steps.push({ run: step, overlap: rnd.next() < 0.3, release: rnd.next() < 0.1 });
  }
  return steps;
}

const refused = (r) => r && typeof r === 'object' && r.valid === false;

/**
 * Runs one trial; resolves with what was recorded and the paths needed to
 * check the project. The project stays closed (killed host) for the checker.
 */
export async function runCrashTrial({ seed, root, configDir, length = 24 }) {
  const rnd = seededRandom(seed);
  const id = createIdGenerator(rnd);
  const projectId = `trial${seed}`;
  const projectPath = path.join(root, projectId);
  const host = startBridgeStdio({ configDir, grant: [root] });
  const ops = new AsyncLocalStorage();
  const road = recordingRoad(host, ops);
  const { service, db } = serviceOver({ invoke: road.invoke, projectId, random: rnd });
  await service.initializeProject({ projectId, projectPath, template: 'default', projectInfo: { id: projectId, name: `Trial ${seed}` } });
  await addProjectEntries(db, [{ id: projectId, projectPath, name: '', description: '', iconFileId: null }]);
  await service.ensureRepository();

  const plan = { kind: rnd.pick(KILL_KINDS), nth: 1 + rnd.int(12), before: rnd.next() < 0.5 };
  if (plan.kind === 'any_statement') plan.nth = 1 + rnd.int(500);
  if (plan.kind === 'wal_checkpoint') plan.nth = 1 + rnd.int(2);
  road.arm(plan);
  const acknowledged = [];
  const steps = [];
  const pending = [];
  const stream = submissionStream(rnd, () => id(), length);
  for (const [i, step] of stream.entries()) {
    if (road.isDead()) break;
    const tag = { step: i, ids: [], list: step.run.list === true };
    steps.push(tag);
    const run = ops.run(tag, () => Promise.resolve().then(() => step.run(service)))
      .then((result) => { if (!refused(result)) acknowledged.push(tag); }, () => {});
    pending.push(run);
    if (!step.overlap) await run;
    if (step.release && !road.isDead()) {
      // Leaving and reopening the project: checkpoints flushed, the WAL truncated.
      await Promise.all(pending);
      await service.releaseProjectRuntime().catch(() => {});
      if (!road.isDead()) await service.ensureRepository().catch(() => {});
    }
  }
  await Promise.all(pending);
  road.kill();
  await host.kill();
  return { seed, plan, projectId, projectPath, record: road.record, acknowledged, steps };
}

/** The log stored in the folder replayed from the empty document (lines kept). */
export async function replayFromEmpty({ invoke, projectPath, projectId }) {
  const store = await openProjectStore({ invoke, projectPath, projectId, logger: quietLogger });
  try {
    const events = await readProjectEvents(store, projectId, undefined, { logger: quietLogger });
    const result = applyRepositoryEvents({ repositoryState: createEmptyRepositoryState(), events });
    if (!result.valid) throw new Error(result.error.message);
    return result.repositoryState;
  } finally {
    await closeProjectStore({ projectPath, invoke });
  }
}

/** Drops the store a killed host left in the module's cache. */
export async function forgetDeadStore({ invoke, projectPath }) {
  await closeProjectStore({ projectPath, invoke }).catch(() => {});
}
