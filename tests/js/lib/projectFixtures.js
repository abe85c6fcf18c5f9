// Project folders for tests over the real host (--bridge-stdio): a project
// made from the default template by the editor's own new-project code (the
// template read from the repository instead of the built-in file table),
// further drafts written through the real project store, an app key-value
// store on the host's app.db, and damaged main checkpoints written straight
// into the database, so every open path can be checked against a replay of
// the log.
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { getSharedSqlConnection } from '../../../web/host/sharedSqlConnection.js';
import { fsMkdir, fsWriteFile } from '../../../web/host/hostCommands.js';
import { createProjectInitializer, createTemplateLoader } from '../../../web/project/desktop/templateProject.js';
import { closeProjectStore, openProjectStore } from '../../../web/project/store/projectStore.js';
import { applyRepositoryEvents, commandToRepositoryEvent, createEmptyRepositoryState } from '../../../web/project/repository/modelAdapter.js';
import { readProjectEvents } from '../../../web/project/repository/projectEvents.js';
import { MAIN_VIEW_NAME, stripSceneLines } from '../../../web/project/repository/partitions.js';
import { decodePayload } from '../../../web/consortine/records.js';

export const TITLE_SCENE = 'Lukcr7B6aXJj';
export const TITLE_SECTION = 'vYFSadbWE1wg';
export const quietLogger = { warn() {}, error() {}, log() {}, info() {}, debug() {} };

const template = JSON.parse(readFileSync(new URL('../../../templates/default/repository.json', import.meta.url), 'utf8'));
template.project = { ...template.project, resolution: { width: 1920, height: 1080 } };

/** A fresh copy of the default template with a resolution. */
export const projectTemplate = () => structuredClone(template);

let clock = 1000;
/** A repository event of the given command. */
export function commandEvent(projectId, type, partition, payload, id) {
  clock += 1;
  return commandToRepositoryEvent({
    command: { id: id ?? `${type}-${clock}`, projectId, partition, type, payload, actor: { userId: 'u', clientId: 'c' }, clientTs: clock, schemaVersion: 1 },
  });
}
export const renameScene = (projectId, name, id) => commandEvent(projectId, 'scene.update', 'm', { sceneId: TITLE_SCENE, data: { name } }, id);
/** A draft that no longer applies: it names a scene that does not exist. */
export const brokenDraft = (projectId, id) => commandEvent(projectId, 'scene.update', 'm', { sceneId: 'NoSuchScene1', data: { name: 'x' } }, id);

/** The application key-value store ("kv" in the host's app.db). */
export function createTestKeyValueStore(invoke) {
  const c = getSharedSqlConnection({ dbPath: 'sqlite:app.db', invoke });
  const ready = c.init().then(() => c.execute('CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value TEXT)'));
  return {
    async get(key) {
      await ready;
      const rows = await c.select('SELECT value FROM kv WHERE key = $1', [key]);
      return rows.length ? JSON.parse(rows[0].value) : null;
    },
    async set(key, value) {
      await ready;
      await c.execute('INSERT OR REPLACE INTO kv (key, value) VALUES ($1, $2)', [key, JSON.stringify(value)]);
    },
  };
}

const templateRoot = new URL('../../../templates/default/', import.meta.url);
/** The template's files as the editor's file table serves them under "/templates/default/". */
export async function templateFromDisk(url) {
  const name = /^\/templates\/default\/([^?]+)(\?raw)?$/.exec(url)?.[1];
  try {
    if (!name) throw new Error(url);
    const bytes = readFileSync(new URL(decodeURIComponent(name), templateRoot));
    return new Response(bytes, { headers: { 'content-type': name.endsWith('.json') ? 'application/json' : 'application/octet-stream' } });
  } catch {
    return new Response('not found', { status: 404 });
  }
}

/** The editor's new-project step over the given host road. */
export function templateProjectInitializer({ invoke, creatorVersion = 1, now = () => 0, fetch = templateFromDisk }) {
  return createProjectInitializer({
    loader: createTemplateLoader({ fetch, logger: quietLogger }),
    creatorVersion,
    joinPath: (...paths) => invoke('plugin:path|join', { paths }),
    fsExists: (p) => invoke('plugin:fs|exists', { path: p, options: {} }),
    fsMkdir: (p, o) => fsMkdir(p, o, { invoke }),
    fsWriteFile: (p, bytes) => fsWriteFile(p, bytes, {}, { invoke }),
    getSharedSqlConnection: (o) => getSharedSqlConnection({ ...o, invoke }),
    openProjectStore: (o) => openProjectStore({ ...o, invoke, logger: quietLogger }),
    now,
  });
}

/**
 * A listed project folder `root/id` made from a generated repository (served
 * as template "generated", the default template's files alongside it).
 */
export async function writeGeneratedProject({ invoke, db, root, id, repository }) {
  const fetch = async (url) => (url === '/templates/generated/repository.json'
    ? new Response(JSON.stringify(repository), { headers: { 'content-type': 'application/json' } })
    : templateFromDisk(url.replace('/templates/generated/', '/templates/default/')));
  const projectPath = path.join(root, id);
  mkdirSync(projectPath);
  await templateProjectInitializer({ invoke, fetch })({ projectId: id, projectPath, template: 'generated' });
  const store = await openProjectStore({ invoke, projectPath, projectId: id, logger: quietLogger });
  await store.app.set('projectInfo', { id, namespace: `ns-${id}`, name: id, description: '', iconFileId: null });
  await store.close();
  await addProjectEntries(db, [{ id, projectPath, name: id, description: '', iconFileId: null }]);
  return projectPath;
}

/**
 * A project folder under `root` made from the template (bootstrap draft, main
 * checkpoint, files), then `drafts` more drafts and the given app keys written
 * as they are; the store is closed again.
 * @returns {Promise<string>} the project folder
 */
export async function writeProject({ invoke, root, name, projectId, creatorVersion = 1, drafts = [], appKeys = {}, projectInfo }) {
  const projectPath = path.join(root, name);
  mkdirSync(projectPath, { recursive: true });
  await templateProjectInitializer({ invoke, creatorVersion: creatorVersion ?? 1 })({ projectId, projectPath, template: 'default' });
  const store = await openProjectStore({ invoke, projectPath, projectId, logger: quietLogger });
  await store.insertDrafts(drafts);
  if (creatorVersion === null) await store.app.remove('creatorVersion');
  await store.app.set('projectInfo', projectInfo ?? { id: projectId, namespace: `ns-${projectId}`, name: `Name ${projectId}`, description: '', iconFileId: null });
  for (const [k, v] of Object.entries(appKeys)) await store.app.set(k, v);
  await store.close();
  return projectPath;
}

/** Registers projects in "projectEntries". */
export async function addProjectEntries(db, entries) {
  const list = (await db.get('projectEntries')) ?? [];
  await db.set('projectEntries', [...list, ...entries]);
}

const sqlOf = (projectPath) => `sqlite:${path.join(projectPath, 'project.db')}`;

/** Runs one statement on a project's database behind the store's back. */
export async function executeOn(invoke, projectPath, query, values = []) {
  await invoke('plugin:sql|load', { db: sqlOf(projectPath) });
  return invoke('plugin:sql|execute', { db: sqlOf(projectPath), query, values });
}
export async function selectOn(invoke, projectPath, query, values = []) {
  await invoke('plugin:sql|load', { db: sqlOf(projectPath) });
  return invoke('plugin:sql|select', { db: sqlOf(projectPath), query, values });
}

/**
 * Ways a stored main checkpoint can be wrong. Each takes the stored row
 * ({value, last_committed_id}) and the history length and returns the new row.
 */
export const MAIN_CHECKPOINT_DAMAGE = {
  not_json: () => ({ value: '{"__quillmereCheckpoint": {"version": 1, "val' }),
  wrapper_of_another_version: (row) => {
    const inner = JSON.parse(row.value).__quillmereCheckpoint;
    return { value: JSON.stringify({ __quillmereCheckpoint: { ...inner, version: 2 } }) };
  },
  not_a_document: (row) => {
    const inner = JSON.parse(row.value).__quillmereCheckpoint;
    return { value: JSON.stringify({ __quillmereCheckpoint: { ...inner, value: { scenes: 'broken' } } }) };
  },
  position_behind: (row) => ({ last_committed_id: Number(row.last_committed_id) - 1 }),
  position_ahead: (row) => ({ last_committed_id: Number(row.last_committed_id) + 1 }),
};

/** Rewrites the main checkpoint of a closed project with one of the damages above. */
export async function damageMainCheckpoint(invoke, projectPath, kind) {
  const [row] = await selectOn(invoke, projectPath, "SELECT value, last_committed_id FROM materialized_view_state WHERE view_name = $1 AND partition = 'm'", [MAIN_VIEW_NAME]);
  if (!row) throw new Error(`no main checkpoint in ${projectPath}`);
  const next = { ...row, ...MAIN_CHECKPOINT_DAMAGE[kind](row) };
  await executeOn(invoke, projectPath, "UPDATE materialized_view_state SET value = $1, last_committed_id = $2 WHERE view_name = $3 AND partition = 'm'", [next.value, next.last_committed_id, MAIN_VIEW_NAME]);
}

/**
 * The main state (lines stripped) replayed from the log stored in the folder,
 * and the stored draft ids.
 */
export async function replayStoredLog({ invoke, projectPath, projectId }) {
  const store = await openProjectStore({ invoke, projectPath, projectId, logger: quietLogger });
  try {
    const drafts = await store.listDraftsOrdered();
    const events = await readProjectEvents(store, projectId, undefined, { logger: quietLogger });
    const result = applyRepositoryEvents({ repositoryState: createEmptyRepositoryState(), events });
    if (!result.valid) throw new Error(result.error.message);
    return { state: stripSceneLines(result.repositoryState), draftIds: drafts.map((d) => d.id) };
  } finally {
    await closeProjectStore({ projectPath, invoke });
  }
}

/** The draft rows of a project's database in log order, payloads decoded. */
export async function readDraftRows(invoke, projectPath) {
  const rows = await selectOn(invoke, projectPath, 'SELECT id, partition, type, payload FROM local_drafts ORDER BY draft_clock ASC, id ASC');
  return rows.map((r) => ({ id: r.id, partition: r.partition, type: r.type, payload: decodePayload(r.payload) }));
}
