// Story commands: the scene map, scene editor and document editor change
// scenes, sections and lines through these operations. Each turns one page
// action into story commands, picks every command's partition so that the
// log keeps each scene's structure ("m:s:") and lines ("s:") apart, and
// submits them through the submission core as one step of the project's
// chain. Lists (cross-scene moves, snapshots, a new scene with its content)
// are checked and stored whole or not at all.
//
// `syncSectionLinesSnapshot` turns the line list a document editor holds into
// the few line commands that make the stored section equal to it: deletions
// first, then creates of runs of new lines and moves of lines out of place
// (walking a working copy of the order, so each index is the one the engine
// will see), then dialogue updates.

import { isNonEmptyString as isText, isPlainObject } from '../../values/values.js';
import { deepCopy, findTreeNode, findTreeParentId } from '../model/index.js';
import { findLineLocation, findSectionLocation, normalizeParentId, ownItem } from './submitter.js';

const EMPTY_RESULT = Object.freeze({ valid: true, commandIds: [], eventCount: 0 });
const emptyResult = () => ({ ...EMPTY_RESULT, commandIds: [] });

function codedError(message, code) {
  const err = new Error(message);
  err.code = code;
  return err;
}

const distinctTexts = (list) => [...new Set((Array.isArray(list) ? list : []).filter(isText))];

/** Line ids of a section in order: the tree's top level, then items the tree misses. */
export function sectionLineIds(section) {
  const lines = section?.lines;
  const items = isPlainObject(lines?.items) ? lines.items : {};
  const out = [];
  const seen = new Set();
  for (const node of Array.isArray(lines?.tree) ? lines.tree : []) {
    const id = node?.id;
    if (typeof id === 'string' && Object.hasOwn(items, id) && !seen.has(id)) {
      seen.add(id);
      out.push(id);
    }
  }
  for (const id of Object.keys(items)) {
    if (!seen.has(id)) {
      seen.add(id);
      out.push(id);
    }
  }
  return out;
}

/** The lines of a section as new lines: same ids, only their actions. */
function copiedLines(section) {
  return sectionLineIds(section).map((lineId) => {
    const actions = section.lines.items[lineId]?.actions;
    return { lineId, data: { actions: isPlainObject(actions) ? deepCopy(actions) : {} } };
  });
}

function lineUpdatePayload({ lineId, data, replace, preserve }) {
  const payload = { lineId, data: data === undefined || data === null ? {} : deepCopy(data) };
  if (replace === true) payload.replace = true;
  if (Array.isArray(preserve) && preserve.length > 0) payload.preserve = deepCopy(preserve);
  return payload;
}

const dialogueOf = (actions) => (isPlainObject(actions) && actions.dialogue !== undefined && actions.dialogue !== null ? actions.dialogue : {});

/**
 * @param {{ submitter: ReturnType<typeof import('./submitter.js').createCommandSubmitter> }} deps
 */
export function createStoryCommandApi({ submitter }) {
  const s = submitter;
  const newId = () => s.createId();

  // Partition rules.
  function storyPartition(context, sceneIds) {
    const ids = distinctTexts(sceneIds);
    return ids.length === 1 ? s.storyScenePartitionFor(context.projectId, ids[0]) : s.storyBasePartitionFor(context.projectId);
  }
  function linePartitionByScenes(context, sceneIds) {
    const ids = distinctTexts(sceneIds);
    return ids.length === 1 ? s.scenePartitionFor(context.projectId, ids[0]) : s.storyBasePartitionFor(context.projectId);
  }
  function linePartitionByLines(context, lineIds) {
    for (const lineId of Array.isArray(lineIds) ? lineIds : []) {
      const found = findLineLocation(context.state, lineId);
      if (found) return s.scenePartitionFor(context.projectId, found.sceneId);
    }
    throw codedError('Could not resolve scene partition for line command', 'line_partition_unresolved');
  }

  function newLines({ lines, lineId, data }) {
    if (Array.isArray(lines) && lines.length > 0) {
      return lines.map((entry) => {
        const source = entry?.data ?? entry?.line;
        return { lineId: isText(entry?.lineId) ? entry.lineId : newId(), data: source === undefined || source === null ? {} : deepCopy(source) };
      });
    }
    return [{ lineId: isText(lineId) ? lineId : newId(), data: data === undefined || data === null ? {} : deepCopy(data) }];
  }

  const one = (context, type, payload, partition) => s.submitCommandWithContext({ context, scope: 'story', type, payload, partition });
  const list = (context, commands) => s.submitCommandsWithContext({ context, commands: commands.map((c) => ({ scope: 'story', ...c })) });
  const idOr = (result, id) => (result.valid ? id : result);
  const serialized = (operation) => (args = {}) => s.runSerialized(() => operation(args ?? {}));

  async function updateLineActions({ lineId, data, replace = false, preserve }) {
    const context = await s.ensureCommandContext({ lineIds: [lineId] });
    return one(context, 'line.update_actions', lineUpdatePayload({ lineId, data, replace, preserve }), linePartitionByLines(context, [lineId]));
  }

  async function updateLineAction({ lineId, actionType, action }) {
    if (!isText(actionType)) throw codedError('actionType is required', 'action_type_required');
    const data = { [actionType]: action === undefined || action === null ? {} : deepCopy(action) };
    return updateLineActions({ lineId, data, replace: false });
  }

  async function updateLineDialogueAction({ lineId, dialogue, preserve }) {
    return updateLineActions({ lineId, data: { dialogue: dialogue ?? {} }, replace: false, preserve });
  }

  async function updateLineDialogueActionsBatch({ updates }) {
    const entries = Array.isArray(updates) ? updates.filter(isPlainObject) : [];
    if (entries.length === 0) return emptyResult();
    const context = await s.ensureCommandContext({ lineIds: entries.map((u) => u.lineId) });
    return list(context, entries.map(({ lineId, dialogue }) => ({
      type: 'line.update_actions',
      payload: lineUpdatePayload({ lineId, data: { dialogue: dialogue ?? {} } }),
      partition: linePartitionByLines(context, [lineId]),
    })));
  }

  async function splitLineItem({ lineId, sectionId, newLineId, leftDialogue, newLineData = {}, position = 'after', positionTargetId }) {
    const context = await s.ensureCommandContext({ lineIds: [lineId] });
    const partition = linePartitionByLines(context, [lineId]);
    const create = { sectionId, lines: [{ lineId: isText(newLineId) ? newLineId : newId(), data: deepCopy(newLineData ?? {}) }], position };
    if (positionTargetId !== undefined) create.positionTargetId = positionTargetId;
    return list(context, [
      { type: 'line.update_actions', payload: lineUpdatePayload({ lineId, data: { dialogue: leftDialogue } }), partition },
      { type: 'line.create', payload: create, partition },
    ]);
  }

  async function mergeLineItem({ previousLineId, currentLineId, mergedDialogue }) {
    const context = await s.ensureCommandContext({ lineIds: [previousLineId, currentLineId] });
    const partition = linePartitionByLines(context, [previousLineId, currentLineId]);
    return list(context, [
      { type: 'line.update_actions', payload: lineUpdatePayload({ lineId: previousLineId, data: { dialogue: mergedDialogue } }), partition },
      { type: 'line.delete', payload: { lineIds: [currentLineId] }, partition },
    ]);
  }

  async function syncSectionLinesSnapshot({ sectionId, lines = [] }) {
    const context = await s.ensureCommandContext({ sectionIds: [sectionId] });
    const location = findSectionLocation(context.state, sectionId);
    if (!location) throw codedError('section not found', 'section_not_found');
    const partition = s.scenePartitionFor(context.projectId, location.sceneId);
    const { section } = location;

    const desired = (Array.isArray(lines) ? lines : []).filter((e) => isText(e?.id)).map((e) => deepCopy(e));
    const order = desired.map((e) => e.id);
    const current = sectionLineIds(section);
    const currentSet = new Set(current);
    const wanted = new Set(order);
    const commands = [];

    const deleted = current.filter((id) => !wanted.has(id));
    if (deleted.length > 0) commands.push({ type: 'line.delete', payload: { lineIds: deleted } });
    const working = current.filter((id) => wanted.has(id));

    for (let i = 0; i < order.length;) {
      const id = order[i];
      if (!currentSet.has(id)) {
        let end = i;
        while (end < order.length && !currentSet.has(order[end])) end += 1;
        const run = desired.slice(i, end);
        commands.push({
          type: 'line.create',
          payload: {
            sectionId,
            lines: run.map((entry) => ({ lineId: entry.id, data: { actions: isPlainObject(entry.actions) ? entry.actions : {} } })),
            index: i,
          },
        });
        working.splice(i, 0, ...run.map((e) => e.id));
        i = end;
        continue;
      }
      const at = working.indexOf(id);
      if (at !== i) {
        commands.push({ type: 'line.move', payload: { lineId: id, toSectionId: sectionId, index: i } });
        working.splice(at, 1);
        working.splice(i, 0, id);
      }
      i += 1;
    }

    for (const entry of desired) {
      if (!currentSet.has(entry.id)) continue;
      const stored = dialogueOf(section.lines.items[entry.id]?.actions);
      const given = dialogueOf(entry.actions);
      if (JSON.stringify(stored) !== JSON.stringify(given)) {
        commands.push({ type: 'line.update_actions', payload: lineUpdatePayload({ lineId: entry.id, data: { dialogue: given } }) });
      }
    }

    if (commands.length === 0) return emptyResult();
    return list(context, commands.map((c) => ({ ...c, partition })));
  }

  async function createSceneWithInitialContent({
    sceneId, parentId = null, position = 'last', positionTargetId, index, data = {}, name,
    sectionId, sectionData = {}, sectionName, lineId, lineData = {}, lines,
  }) {
    const context = await s.ensureCommandContext();
    const newSceneId = isText(sceneId) ? sceneId : newId();
    const newSectionId = isText(sectionId) ? sectionId : newId();
    const sceneIndex = s.resolveSceneIndex({ state: context.state, parentId, position, positionTargetId, index });
    const sceneData = { ...deepCopy(data ?? {}) };
    if (name !== undefined) sceneData.name = name;
    const sectionValues = { ...deepCopy(sectionData ?? {}) };
    if (sectionName !== undefined) sectionValues.name = sectionName;
    const created = newLines({ lines, lineId, data: lineData });
    const structure = s.storyScenePartitionFor(context.projectId, newSceneId);
    const result = await list(context, [
      { type: 'scene.create', payload: { sceneId: newSceneId, parentId: normalizeParentId(parentId), index: sceneIndex, data: sceneData }, partition: structure },
      { type: 'section.create', payload: { sceneId: newSceneId, sectionId: newSectionId, parentId: null, position: 'last', data: sectionValues }, partition: structure },
      { type: 'line.create', payload: { sectionId: newSectionId, lines: created, position: 'last' }, partition: s.scenePartitionFor(context.projectId, newSceneId) },
    ]);
    if (!result.valid) return result;
    const out = { valid: true, sceneId: newSceneId, sectionId: newSectionId, commandIds: result.commandIds, eventCount: result.eventCount, applyMode: result.applyMode };
    if (created.length === 1) out.lineId = created[0].lineId;
    else out.lineIds = created.map((l) => l.lineId);
    return out;
  }

  async function createSceneItem({ sceneId, parentId = null, position = 'last', positionTargetId, index, data = {}, name }) {
    const context = await s.ensureCommandContext();
    const id = isText(sceneId) ? sceneId : newId();
    const at = s.resolveSceneIndex({ state: context.state, parentId, position, positionTargetId, index });
    const sceneData = { ...deepCopy(data ?? {}) };
    if (name !== undefined) sceneData.name = name;
    const payload = { sceneId: id, ...s.buildPlacementPayload({ parentId, index: at }), data: sceneData };
    return idOr(await one(context, 'scene.create', payload, storyPartition(context, [id])), id);
  }

  // A change of place only (a box dropped on the map) lets the main checkpoint's write follow it.
  const isMoveOnly = (data) => isPlainObject(data) && Object.keys(data).length === 1 && Object.hasOwn(data, 'position');

  async function updateSceneItem({ sceneId, data }) {
    const moveOnly = isMoveOnly(data);
    // A place touches none of the scene's lines: the shown state decides it,
    // and the scene is not projected (store reads, a walk of its history) first.
    const context = await s.ensureCommandContext(moveOnly ? {} : { sceneIds: [sceneId] });
    return s.submitCommandWithContext({
      context, scope: 'story', type: 'scene.update', payload: { sceneId, data: deepCopy(data) }, partition: storyPartition(context, [sceneId]), checkpointBehind: moveOnly,
    });
  }

  async function deleteSceneItem({ sceneIds }) {
    const ids = Array.isArray(sceneIds) ? deepCopy(sceneIds) : [];
    const context = await s.ensureCommandContext({ sceneIds: ids });
    return one(context, 'scene.delete', { sceneIds: ids }, storyPartition(context, ids));
  }

  async function setInitialScene({ sceneId }) {
    const context = await s.ensureCommandContext();
    return one(context, 'story.update', { data: { initialSceneId: sceneId } }, s.storyBasePartitionFor(context.projectId));
  }

  async function reorderSceneItem({ sceneId, parentId = null, position = 'last', positionTargetId, index }) {
    const context = await s.ensureCommandContext();
    const at = s.resolveSceneIndex({ state: context.state, parentId, position, positionTargetId, index, movingId: sceneId });
    return one(context, 'scene.move', { sceneId, ...s.buildPlacementPayload({ parentId, index: at }) }, storyPartition(context, [sceneId]));
  }

  async function createSectionItem({ sceneId, sectionId, parentId = null, position = 'last', positionTargetId, index, data = {}, name }) {
    const context = await s.ensureCommandContext();
    const id = isText(sectionId) ? sectionId : newId();
    const scene = ownItem(context.state?.scenes, sceneId);
    const at = s.resolveSectionIndex({ scene, parentId, position, positionTargetId, index });
    const sectionValues = { ...deepCopy(data ?? {}) };
    if (name !== undefined) sectionValues.name = name;
    const payload = { sceneId, sectionId: id, ...s.buildPlacementPayload({ parentId, index: at }), data: sectionValues };
    return idOr(await one(context, 'section.create', payload, storyPartition(context, [sceneId])), id);
  }

  async function renameSectionItem({ sceneId, sectionId, name }) {
    const context = await s.ensureCommandContext();
    const owner = isText(sceneId) ? sceneId : findSectionLocation(context.state, sectionId)?.sceneId;
    return one(context, 'section.update', { sectionId, data: { name } }, storyPartition(context, [owner]));
  }

  async function deleteSectionItem({ sceneId, sectionIds }) {
    const context = await s.ensureCommandContext();
    const ids = Array.isArray(sectionIds) ? deepCopy(sectionIds) : [];
    const scenes = [isText(sceneId) ? sceneId : undefined, ...ids.map((id) => findSectionLocation(context.state, id)?.sceneId)];
    return one(context, 'section.delete', { sectionIds: ids }, storyPartition(context, scenes));
  }

  async function duplicateSectionItem({ sectionId }) {
    const context = await s.ensureCommandContext({ sectionIds: [sectionId] });
    const location = findSectionLocation(context.state, sectionId);
    if (!location) return { valid: false, error: { code: 'section_not_found', message: 'Section not found.' } };
    const { sceneId, section, sectionCollection } = location;
    const copyId = newId();
    const parentId = findTreeParentId({ nodes: Array.isArray(sectionCollection?.tree) ? sectionCollection.tree : [], nodeId: sectionId }) ?? null;
    const copies = copiedLines(section).map((line) => ({ ...line, lineId: newId() }));
    const commands = [{
      type: 'section.create',
      payload: { sceneId, sectionId: copyId, parentId, position: 'after', positionTargetId: sectionId, data: { name: isText(section?.name) ? section.name : 'Section' } },
      partition: storyPartition(context, [sceneId]),
    }];
    if (copies.length > 0) {
      commands.push({ type: 'line.create', payload: { sectionId: copyId, lines: copies, position: 'last' }, partition: s.scenePartitionFor(context.projectId, sceneId) });
    }
    return idOr(await list(context, commands), copyId);
  }

  async function reorderSectionItem({ sectionId, parentId = null, position = 'last', positionTargetId, index }) {
    const context = await s.ensureCommandContext();
    const location = findSectionLocation(context.state, sectionId);
    const at = s.resolveSectionIndex({ scene: location?.scene, parentId, position, positionTargetId, index, movingId: sectionId });
    return one(context, 'section.move', { sectionId, ...s.buildPlacementPayload({ parentId, index: at }) }, storyPartition(context, [location?.sceneId]));
  }

  /** The section and its descendants (depth-first) that hold lines. */
  function sectionsWithLines(scene, sectionId) {
    const root = findTreeNode({ nodes: Array.isArray(scene?.sections?.tree) ? scene.sections.tree : [], nodeId: sectionId });
    const ids = [];
    const stack = [root ?? { id: sectionId }];
    while (stack.length > 0) {
      const node = stack.pop();
      if (!isPlainObject(node) || !isText(node.id)) continue;
      ids.push(node.id);
      const children = Array.isArray(node.children) ? node.children : [];
      for (let i = children.length - 1; i >= 0; i -= 1) stack.push(children[i]);
    }
    return ids
      .map((id) => ({ id, section: ownItem(scene?.sections, id) }))
      .filter(({ section }) => section !== undefined && sectionLineIds(section).length > 0);
  }

  async function moveSectionItem({ sectionId, sceneId, parentId = null, position = 'last', positionTargetId, index }) {
    const context = await s.ensureCommandContext({
      sceneIds: isText(sceneId) ? [sceneId] : [],
      sectionIds: [sectionId, parentId, positionTargetId].filter(isText),
    });
    const location = findSectionLocation(context.state, sectionId);
    const sourceSceneId = location?.sceneId;
    const targetSceneId = isText(sceneId) ? sceneId : sourceSceneId;
    const targetScene = ownItem(context.state?.scenes, targetSceneId);
    const at = s.resolveSectionIndex({ scene: targetScene, parentId, position, positionTargetId, index, movingId: sectionId });
    const move = { sectionId, ...s.buildPlacementPayload({ parentId, index: at }) };
    if (isText(sceneId)) move.sceneId = sceneId;
    const movePartition = storyPartition(context, [sourceSceneId, targetSceneId]);

    const carried = location && targetSceneId !== sourceSceneId ? sectionsWithLines(location.scene, sectionId) : [];
    if (carried.length === 0) return one(context, 'section.move', move, movePartition);
    const lineIds = carried.flatMap(({ section }) => sectionLineIds(section));
    return list(context, [
      { type: 'line.delete', payload: { lineIds }, partition: s.scenePartitionFor(context.projectId, sourceSceneId) },
      { type: 'section.move', payload: move, partition: movePartition },
      ...carried.map(({ id, section }) => ({
        type: 'line.create',
        payload: { sectionId: id, lines: copiedLines(section), position: 'last' },
        partition: s.scenePartitionFor(context.projectId, targetSceneId),
      })),
    ]);
  }

  async function createLineItem({ sectionId, lines, lineId, data = {}, parentId = null, position, positionTargetId, index }) {
    // The section's scene is loaded so that positions count its lines.
    const context = await s.ensureCommandContext({ sectionIds: [sectionId] });
    const location = findSectionLocation(context.state, sectionId);
    const created = newLines({ lines, lineId, data });
    const at = s.resolveLineIndex({ section: location?.section, parentId, position: position ?? 'last', positionTargetId, index });
    const payload = { sectionId, lines: created, index: at };
    const result = await one(context, 'line.create', payload, linePartitionByScenes(context, [location?.sceneId]));
    if (!result.valid) return result;
    return created.length === 1 ? created[0].lineId : created.map((l) => l.lineId);
  }

  async function deleteLineItem({ lineIds }) {
    const ids = Array.isArray(lineIds) ? lineIds : [];
    const context = await s.ensureCommandContext({ lineIds: ids });
    const byScene = new Map();
    for (const lineId of ids) {
      const found = findLineLocation(context.state, lineId);
      if (!found) continue;
      if (!byScene.has(found.sceneId)) byScene.set(found.sceneId, []);
      byScene.get(found.sceneId).push(lineId);
    }
    if (byScene.size === 0) return emptyResult();
    return list(context, [...byScene].map(([sceneId, group]) => ({
      type: 'line.delete', payload: { lineIds: group }, partition: s.scenePartitionFor(context.projectId, sceneId),
    })));
  }

  async function moveLineItem({ lineId, toSectionId, parentId = null, position = 'last', positionTargetId, index }) {
    const context = await s.ensureCommandContext({ lineIds: [lineId], sectionIds: [toSectionId] });
    const source = findLineLocation(context.state, lineId);
    if (!source) throw codedError('line.move source line not found', 'line_not_found');
    const target = findSectionLocation(context.state, toSectionId);
    if (!target) throw codedError('line.move target section not found', 'section_not_found');
    const at = s.resolveLineIndex({ section: target.section, parentId, position, positionTargetId, index, movingId: lineId });
    if (target.sceneId !== source.sceneId) {
      const actions = source.line?.actions;
      return list(context, [
        { type: 'line.delete', payload: { lineIds: [lineId] }, partition: s.scenePartitionFor(context.projectId, source.sceneId) },
        {
          type: 'line.create',
          payload: { sectionId: toSectionId, lines: [{ lineId, data: { actions: isPlainObject(actions) ? deepCopy(actions) : {} } }], index: at },
          partition: s.scenePartitionFor(context.projectId, target.sceneId),
        },
      ]);
    }
    return one(context, 'line.move', { lineId, toSectionId, index: at }, s.scenePartitionFor(context.projectId, source.sceneId));
  }

  const operations = {
    updateLineActions, updateLineAction, updateLineDialogueAction, updateLineDialogueActionsBatch, splitLineItem,
    mergeLineItem, syncSectionLinesSnapshot, createSceneWithInitialContent, createSceneItem, updateSceneItem,
    deleteSceneItem, setInitialScene, reorderSceneItem, createSectionItem, renameSectionItem, deleteSectionItem,
    duplicateSectionItem, reorderSectionItem, moveSectionItem, createLineItem, deleteLineItem, moveLineItem,
  };
  return Object.fromEntries(Object.entries(operations).map(([name, operation]) => [name, serialized(operation)]));
}
