// Durability of project.db over the real host: seeded crash trials (SIGKILL
// in the middle of submissions), damaged checkpoints written by a second host
// process, and a submission that waits for another host's write lock.
// QZ_CRASH_SEEDS="1,2,3" replays given seeds; a failing trial names its seed.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { getSharedSqlConnection } from '../../../web/host/sharedSqlConnection.js';
import { startBridgeStdio, tempDir } from '../../e2e/lib/host.js';
import { MAIN_CHECKPOINT_DAMAGE, damageMainCheckpoint, executeOn, readDraftRows, selectOn } from '../lib/projectFixtures.js';
import { SCENE_VIEW_NAME, scenePartition, stripSceneLines } from '../../../web/project/repository/partitions.js';
import { TEMPLATE, forgetDeadStore, replayFromEmpty, runCrashTrial, serviceOver } from './crashTrial.js';

// Seeds reaching a kill inside a list, at a COMMIT, at a WAL checkpoint, at a
// checkpoint write and at an arbitrary statement. QZ_CRASH_TRIALS=n runs seeds 1..n.
const LONG = Number(process.env.QZ_CRASH_TRIALS);
const SEEDS = Number.isInteger(LONG) && LONG > 0
  ? Array.from({ length: LONG }, (_, i) => i + 1)
  : (process.env.QZ_CRASH_SEEDS ?? '101,13,16,17,9').split(',').map(Number).filter(Number.isFinite);

let folder;
let config;
let host;
let other;
let last;
before(() => {
  folder = tempDir('qz-crash-');
  config = tempDir('qz-crash-config-');
});
after(async () => {
  await host?.close();
  await other?.close();
  folder.remove();
  config.remove();
});

/** Reopens through a fresh projectService; reports stages and warnings. */
async function reopen(trial, { warnings = [], errors = [] } = {}) {
  const logger = { warn: (...a) => warnings.push(a), error: (...a) => errors.push(a), log() {}, info() {}, debug() {} };
  const { service } = serviceOver({ invoke: host.invoke, projectId: trial.projectId, logger });
  const stages = [];
  const repository = await service.ensureRepository({ onLoadStage: (s) => stages.push(s) });
  return { service, repository, stages, warnings, errors };
}

/** The reopened main state and every scene's lines equal a replay of the stored log. */
async function assertEqualsReplay(opened, replay, label) {
  assert.deepEqual(stripSceneLines(opened.repository.getState()), stripSceneLines(replay), `${label}: main state`);
  for (const sceneId of Object.keys(replay.scenes.items)) {
    const state = await opened.repository.getContextState({ sceneIds: [sceneId] });
    assert.deepEqual(state.scenes.items[sceneId], replay.scenes.items[sceneId], `${label}: scene ${sceneId}`);
  }
}

test('crash trials: nothing acknowledged is lost, lists are whole, the reopened state is the replay', { timeout: 3_600_000 }, async (t) => {
  host = startBridgeStdio({ configDir: config.dir, grant: [folder.dir] });
  for (const seed of SEEDS) {
    const trial = await runCrashTrial({ seed, root: folder.dir, configDir: config.dir });
    const label = `seed ${seed} (kill at ${trial.plan.kind} #${trial.plan.nth}: ${JSON.stringify(trial.record.killedAt)})`;
    await forgetDeadStore({ invoke: host.invoke, projectPath: trial.projectPath });

    const [integrity] = await selectOn(host.invoke, trial.projectPath, 'PRAGMA integrity_check');
    assert.deepEqual(Object.values(integrity), ['ok'], label);

    const stored = (await readDraftRows(host.invoke, trial.projectPath)).map((d) => d.id);
    const { sent, confirmed, transactions } = trial.record;
    assert.deepEqual(stored, sent.slice(0, stored.length), `${label}: stored drafts are the submitted ones in order`);
    const kept = new Set(stored);
    const lost = [...confirmed].filter((id) => !kept.has(id));
    assert.deepEqual(lost, [], `${label}: confirmed writes lost`);
    for (const ack of trial.acknowledged) {
      assert.deepEqual(ack.ids.filter((id) => !kept.has(id)), [], `${label}: acknowledged step ${ack.step} lost`);
    }
    const lists = [...transactions, ...trial.steps.filter((s) => s.list)];
    for (const { ids } of lists) {
      const present = ids.filter((id) => kept.has(id)).length;
      assert.ok(present === 0 || present === ids.length, `${label}: a list stored in part (${present}/${ids.length})`);
    }

    const replay = await replayFromEmpty({ invoke: host.invoke, projectPath: trial.projectPath, projectId: trial.projectId });
    const acknowledgedIds = trial.acknowledged.flatMap((a) => a.ids).length;
    t.diagnostic(`${label}: ${trial.acknowledged.length} steps / ${acknowledgedIds} commands acknowledged, ${stored.length} of ${sent.length} drafts stored, ${lists.length} lists`);
    const opened = await reopen(trial);
    await assertEqualsReplay(opened, replay, label);
    await opened.service.releaseProjectRuntime();
    last = trial;
  }
});

/** Ways a stored scene checkpoint can be wrong, on its stored row. */
const SCENE_CHECKPOINT_DAMAGE = {
  two_scenes: (row) => {
    const wrapped = JSON.parse(row.value);
    const items = wrapped.__quillmereCheckpoint.value.scenes.items;
    const [only] = Object.values(items);
    items.Xtra2scene99 = structuredClone(only);
    return JSON.stringify(wrapped);
  },
};

test('damaged checkpoints open by replay, equal it, keep every draft and alarm no one', { timeout: 120_000 }, async (t) => {
  if (!last) return t.skip('no trial project');
  other = startBridgeStdio({ grant: [folder.dir] });
  const cases = [
    ...Object.keys(MAIN_CHECKPOINT_DAMAGE).map((kind) => ({ kind, damage: () => damageMainCheckpoint(other.invoke, last.projectPath, kind) })),
    ...Object.entries(SCENE_CHECKPOINT_DAMAGE).map(([kind, change]) => ({
      kind,
      scene: true,
      async damage() {
        const partition = scenePartition(TEMPLATE.prologue);
        const [row] = await selectOn(other.invoke, last.projectPath, 'SELECT value FROM materialized_view_state WHERE view_name = $1 AND partition = $2', [SCENE_VIEW_NAME, partition]);
        assert.ok(row, 'the prologue has a scene checkpoint');
        await executeOn(other.invoke, last.projectPath, 'UPDATE materialized_view_state SET value = $1 WHERE view_name = $2 AND partition = $3', [change(row), SCENE_VIEW_NAME, partition]);
      },
    })),
  ];
  for (const c of cases) {
    // A sound checkpoint first (the scene one from an active scene), then the damage behind the editor's back.
    const sound = await reopen(last);
    if (c.scene) await sound.service.setActiveSceneId(TEMPLATE.prologue);
    await sound.service.releaseProjectRuntime();
    await forgetDeadStore({ invoke: host.invoke, projectPath: last.projectPath });
    const draftsBefore = (await readDraftRows(host.invoke, last.projectPath)).map((d) => d.id);
    await c.damage();
    await invokeClose(other, last.projectPath);

    const replay = await replayFromEmpty({ invoke: host.invoke, projectPath: last.projectPath, projectId: last.projectId });
    const opened = await reopen(last);
    const stageNames = opened.stages.map((s) => s.stage);
    assert.equal(opened.errors.length, 0, `${c.kind}: ${JSON.stringify(opened.errors)}`);
    assert.ok(opened.stages.every((s) => typeof s.label === 'string' && s.label.length > 0), c.kind);
    if (!c.scene) assert.ok(!stageNames.includes('reuse_main_checkpoint'), `${c.kind} reused: ${stageNames}`);
    await assertEqualsReplay(opened, replay, c.kind);
    await opened.service.releaseProjectRuntime();
    assert.deepEqual((await readDraftRows(host.invoke, last.projectPath)).map((d) => d.id), draftsBefore, `${c.kind}: drafts`);
  }
});

async function invokeClose(h, projectPath) {
  await h.invoke('plugin:sql|close', { db: `sqlite:${path.join(projectPath, 'project.db')}` }).catch(() => {});
}

test('a submission waits while another host holds the write lock, then succeeds', { timeout: 60_000 }, async (t) => {
  if (!last) return t.skip('no trial project');
  other ??= startBridgeStdio({ grant: [folder.dir] });
  const opened = await reopen(last);
  // One connection of the other host holds the lock across two statements.
  const locker = getSharedSqlConnection({ dbPath: `sqlite:${path.join(last.projectPath, 'project.db')}`, invoke: other.invoke });
  await locker.execute('BEGIN IMMEDIATE');
  let settled = false;
  const submission = opened.service.updateSceneItem({ sceneId: TEMPLATE.title, data: { name: 'After the lock' } }).finally(() => { settled = true; });
  await new Promise((r) => setTimeout(r, 1500));
  const waited = !settled;
  await locker.execute('COMMIT');
  const result = await submission;
  assert.equal(waited, true, 'the submission waited for the lock');
  assert.equal(result.valid, true, JSON.stringify(result));
  const stored = await readDraftRows(host.invoke, last.projectPath);
  assert.equal(stored.at(-1).id, result.commandId);
  assert.equal(opened.repository.getState().scenes.items[TEMPLATE.title].name, 'After the lock');
  await opened.service.releaseProjectRuntime();
});
