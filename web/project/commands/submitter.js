// Submission core shared by every command family: gathers a command context
// (repository, state, session, actor), builds envelopes with their partition,
// checks commands with the engine, hands them to the project's command session
// (a local draft in "project.db"), projects them into the repository and
// flushes its main checkpoint. Also registers the files a resource names and
// turns placement wishes into indexes.
//
// Order: the operations of one project run one at a time (`runSerialized`).
// A family operation is one step of its project's chain, from building its
// context to its last projection, so every engine check sees the effect of
// every submission before it. Without this, two quick submissions could both
// be checked against one state and both be acknowledged although the second
// no longer applies, and the next open would then drop it from the log.

import { isNonEmptyString as isText, isPlainObject } from '../../values/values.js';
import { buildDomainState, createCommandEnvelope, deepCopy, findTreeNode, generateId } from '../model/index.js';
import {
  applyCommandsToRepositoryState, assertRepositoryState, projectCommandIntoRepository, projectCommandsIntoRepository,
} from '../repository/modelAdapter.js';
import { mergePartitions } from '../repository/partitions.js';

export const NO_PROJECT_SELECTED = 'No project selected (missing ?p= in URL)';
export const APPLY_MODE = 'command_event';

/** The own item `id` of a `{items}` collection; never a prototype member. */
export function ownItem(collection, id) {
  const items = collection?.items;
  if (!isPlainObject(items) || typeof id !== 'string' || !Object.hasOwn(items, id)) return undefined;
  return items[id];
}

function codedError(message, code) {
  const err = new Error(message);
  err.code = code;
  return err;
}

/** Where a section lives: the first scene (key order) whose sections hold it. */
export function findSectionLocation(state, sectionId) {
  const scenes = state?.scenes?.items;
  if (!isPlainObject(scenes) || typeof sectionId !== 'string') return undefined;
  for (const sceneId of Object.keys(scenes)) {
    const scene = scenes[sceneId];
    const section = ownItem(scene?.sections, sectionId);
    if (section !== undefined) return { sceneId, scene, section, sectionCollection: scene.sections };
  }
  return undefined;
}

/** Where a line lives: the first scene and section (key order) holding it. */
export function findLineLocation(state, lineId) {
  const scenes = state?.scenes?.items;
  if (!isPlainObject(scenes) || typeof lineId !== 'string') return undefined;
  for (const sceneId of Object.keys(scenes)) {
    const sections = scenes[sceneId]?.sections?.items;
    if (!isPlainObject(sections)) continue;
    for (const sectionId of Object.keys(sections)) {
      const line = ownItem(sections[sectionId]?.lines, lineId);
      if (line !== undefined) return { sceneId, sectionId, line };
    }
  }
  return undefined;
}

/** Parent ids from pages: text other than "" and "_root", else the top level. */
export const normalizeParentId = (parentId) => (isText(parentId) && parentId !== '_root' ? parentId : null);

function siblingsOf(tree, parentId) {
  const nodes = Array.isArray(tree) ? tree : [];
  const parent = normalizeParentId(parentId);
  if (parent === null) return nodes;
  const node = findTreeNode({ nodes, nodeId: parent });
  return Array.isArray(node?.children) ? node.children : [];
}

/** Index of a placement among siblings (the moving node and id-less nodes not counted). */
export function resolvePlacementIndex({ siblings, position, positionTargetId, movingId }) {
  const ids = (Array.isArray(siblings) ? siblings : [])
    .filter((node) => isPlainObject(node) && isText(node.id) && node.id !== movingId)
    .map((node) => node.id);
  let where = position;
  let target = positionTargetId;
  if (isPlainObject(position)) {
    if (Object.hasOwn(position, 'before')) [where, target] = ['before', position.before];
    else if (Object.hasOwn(position, 'after')) [where, target] = ['after', position.after];
  }
  if (where === 'first') return 0;
  if ((where === 'before' || where === 'after') && isText(target)) {
    const at = ids.indexOf(target);
    if (at < 0) return ids.length;
    return where === 'before' ? at : at + 1;
  }
  return ids.length;
}

function resolveIndexInTree(tree, { parentId, position, positionTargetId, index, movingId }) {
  if (Number.isInteger(index)) return index;
  return resolvePlacementIndex({ siblings: siblingsOf(tree, parentId), position, positionTargetId, movingId });
}

/** The placement part of a payload. */
export function buildPlacementPayload({ parentId = null, index, position = 'last', positionTargetId } = {}) {
  const out = { parentId: normalizeParentId(parentId) };
  if (index !== undefined && index !== null) out.index = index;
  else {
    out.position = position;
    if (positionTargetId !== undefined) out.positionTargetId = positionTargetId;
  }
  return out;
}

/**
 * A chain per key: each task starts when the one before it has settled, and a
 * failing task does not stop the ones after it.
 */
function createKeyedChain() {
  const tails = new Map();
  return (key, task) => {
    const previous = tails.get(key) ?? Promise.resolve();
    const run = previous.then(() => task());
    const tail = run.then(() => {}, () => {});
    tails.set(key, tail);
    tail.then(() => {
      if (tails.get(key) === tail) tails.delete(key);
    });
    return run;
  };
}

/**
 * @param {{ idGenerator?: () => string, now?: () => number, getCurrentProjectId: () => string | undefined,
 *   getCurrentRepository: () => Promise<any>, getCachedRepository: () => any,
 *   ensureCommandSessionForProject: (projectId: string) => Promise<any>, getOrCreateLocalActor: (projectId: string) => any,
 *   storyBasePartitionFor: Function, storyScenePartitionFor: Function, scenePartitionFor: Function,
 *   resourceTypePartitionFor: Function, logger?: Console }} deps
 */
export function createCommandSubmitter(deps) {
  const {
    idGenerator, now = () => 0, getCurrentProjectId, getCurrentRepository, getCachedRepository,
    ensureCommandSessionForProject, getOrCreateLocalActor, storyBasePartitionFor, storyScenePartitionFor,
    scenePartitionFor, resourceTypePartitionFor, logger = console,
  } = deps;
  const chain = createKeyedChain();

  function createId() {
    const id = typeof idGenerator === 'function' ? idGenerator() : undefined;
    return isText(id) ? id : generateId();
  }

  async function currentRepository() {
    let repository;
    try {
      repository = await getCachedRepository?.();
    } catch {
      repository = undefined;
    }
    return repository ?? getCurrentRepository();
  }

  async function ensureCommandContext({ sceneIds = [], sectionIds = [], lineIds = [] } = {}) {
    const repository = await currentRepository();
    const state = await repository.getContextState({ sceneIds, sectionIds, lineIds });
    const projectId = getCurrentProjectId();
    if (!isText(projectId)) throw codedError(NO_PROJECT_SELECTED, 'no_project_selected');
    assertRepositoryState(state);
    const session = await ensureCommandSessionForProject(projectId);
    const actor = (typeof session?.getActor === 'function' ? session.getActor() : undefined) ?? getOrCreateLocalActor(projectId);
    return { repository, state, session, actor, projectId, currentProjectId: projectId };
  }

  function createCommandWithContext({ context, type, payload, partition, partitions = [], basePartition, meta }) {
    const chosen = isText(partition) ? partition : mergePartitions(basePartition ?? 'm', partitions ?? []);
    const ts = now();
    return createCommandEnvelope({
      id: createId(),
      projectId: context.projectId,
      partition: chosen,
      type,
      payload,
      actor: context.actor,
      clientTs: typeof ts === 'number' && Number.isFinite(ts) ? ts : 0,
      meta,
    });
  }

  // A session that answers nothing has not stored the command.
  const refusedBySession = (submitted) => (isPlainObject(submitted)
    ? submitted
    : { valid: false, error: { code: 'submit_failed', message: 'The command session gave no result' } });

  const baseStateOf = (context) => (isPlainObject(context.state) ? context.state : context.repository.getState());

  async function flushCheckpoint(context) {
    try {
      await context.repository.flushMainCheckpoint();
    } catch (err) {
      logger.warn('Failed to flush repository checkpoint after command submit', { projectId: context.projectId, error: err?.message ?? String(err) });
    }
  }

  // A box moved on the map: the command is stored and shown, and the whole
  // main state it changed is written behind it, where the repository can.
  const followCheckpoint = (context) => (typeof context.repository.followMainCheckpoint === 'function'
    ? context.repository.followMainCheckpoint()
    : flushCheckpoint(context));

  function advance(context, checked) {
    try {
      context.state = isPlainObject(checked.repositoryState) ? checked.repositoryState : context.repository.getState();
    } catch {
      context.state = undefined;
    }
  }

  async function submitCommandWithContext(args) {
    const { context } = args;
    const command = createCommandWithContext(args);
    const checked = applyCommandsToRepositoryState({ repositoryState: baseStateOf(context), commands: [command] });
    if (!checked.valid) return checked;
    const submitted = await context.session.submitCommand(command);
    if (!isPlainObject(submitted) || submitted.valid === false) return refusedBySession(submitted);
    await projectCommandIntoRepository({ repository: context.repository, command, projectId: context.projectId });
    await (args.checkpointBehind === true ? followCheckpoint(context) : flushCheckpoint(context));
    advance(context, checked);
    return { valid: true, commandId: command.id, eventCount: 1, applyMode: APPLY_MODE };
  }

  async function submitCommandsWithContext({ context, commands }) {
    const list = (Array.isArray(commands) ? commands : []).map((spec) => createCommandWithContext({ ...spec, context }));
    if (list.length === 0) return { valid: true, commandIds: [], eventCount: 0 };
    const checked = applyCommandsToRepositoryState({ repositoryState: baseStateOf(context), commands: list });
    if (!checked.valid) return checked;
    const submitted = await context.session.submitCommands(list);
    if (!isPlainObject(submitted) || submitted.valid === false) return refusedBySession(submitted);
    await projectCommandsIntoRepository({ repository: context.repository, commands: list.map((c) => deepCopy(c)), projectId: context.projectId });
    await flushCheckpoint(context);
    advance(context, checked);
    return { valid: true, commandIds: list.map((c) => c.id), eventCount: list.length, applyMode: APPLY_MODE };
  }

  const filePartitionFor = (projectId) => resourceTypePartitionFor(projectId, 'files');

  function buildMissingFileCommands({ context, fileRecords }) {
    const records = Array.isArray(fileRecords) ? fileRecords : [];
    const known = new Set(Object.keys(isPlainObject(context.state?.files?.items) ? context.state.files.items : {}));
    const specs = [];
    for (const record of records) {
      const id = record?.id;
      if (!isText(id)) throw codedError('fileRecords must include a non-empty id', 'invalid_file_record');
      if (known.has(id)) continue;
      const { mimeType, size, sha256 } = record;
      if (mimeType === undefined || mimeType === null || sha256 === undefined || sha256 === null || typeof size !== 'number' || !Number.isFinite(size)) {
        throw codedError(`fileRecord ${id} is missing required metadata`, 'invalid_file_record');
      }
      specs.push({
        scope: 'resources',
        basePartition: filePartitionFor(context.projectId),
        type: 'file.create',
        payload: { fileId: id, data: { mimeType, size, sha256 } },
      });
      known.add(id);
    }
    return specs;
  }

  async function ensureFilesExist({ context, fileRecords }) {
    const commands = buildMissingFileCommands({ context, fileRecords });
    if (commands.length === 0) return { valid: true, createdCount: 0 };
    const result = await submitCommandsWithContext({ context, commands });
    if (!result.valid) return result;
    return { valid: true, createdCount: commands.length };
  }

  function getState() {
    const state = getCachedRepository().getState();
    assertRepositoryState(state);
    return state;
  }

  /** Runs `task` as the next step of the current project's submission chain. */
  function runSerialized(task) {
    return chain(getCurrentProjectId() ?? '', task);
  }

  return {
    createId,
    getCurrentProjectId,
    ensureCommandContext,
    createCommandWithContext,
    submitCommandWithContext,
    submitCommandsWithContext,
    buildMissingFileCommands,
    ensureFilesExist,
    buildPlacementPayload,
    resolveResourceIndex: ({ state, resourceType, ...placement }) => {
      const collection = isPlainObject(state) && typeof resourceType === 'string' && Object.hasOwn(state, resourceType) ? state[resourceType] : undefined;
      return resolveIndexInTree(collection?.tree, placement);
    },
    resolveSceneIndex: ({ state, ...placement }) => resolveIndexInTree(state?.scenes?.tree, placement),
    resolveSectionIndex: ({ scene, ...placement }) => resolveIndexInTree(scene?.sections?.tree, placement),
    resolveLineIndex: ({ section, ...placement }) => resolveIndexInTree(section?.lines?.tree, placement),
    resolveLayoutElementIndex: ({ layout, ...placement }) => resolveIndexInTree(layout?.elements?.tree, placement),
    resolveCharacterSpriteIndex: ({ character, ...placement }) => resolveIndexInTree(character?.sprites?.tree, placement),
    storyBasePartitionFor,
    storyScenePartitionFor,
    scenePartitionFor,
    resourceTypePartitionFor,
    filePartitionFor,
    getState,
    getDomainState: () => buildDomainState({ repositoryState: getState(), projectId: getCurrentProjectId() ?? 'unknown-project' }),
    runSerialized,
  };
}
