// Line decorations: one record per line of a section saying what the line
// does to the scene (background, characters, visuals, music, dialogue box,
// ...), built from the engine's per-line change summary. The document editor
// draws its gutters from these records. Pure: inputs are never changed.
import { flattenTreeCollection } from '../project/model/treeDisplay.js';
import { normalizeLineActions } from '../project/model/lineActions.js';
import { getSpriteFileIds } from '../scene-actions/spriteGroups.js';
import { isPlainObject as isObject } from '../values/values.js';
import { noteListChange } from '../framework/component/listChanges.js';

const hasOwn = Object.hasOwn;

function own(object, key) {
  return isObject(object) && hasOwn(object, key) ? object[key] : undefined;
}

function itemsOf(collection) {
  const items = own(collection, 'items');
  return isObject(items) ? items : {};
}

function nonEmpty(value) {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** Thumbnail of an image, video or layout: its `thumbnailFileId`, else its `fileId`. */
function thumbnailOf(project, resourceId) {
  if (typeof resourceId !== 'string') return undefined;
  for (const key of ['images', 'videos', 'layouts']) {
    const items = itemsOf(own(project, key));
    if (hasOwn(items, resourceId)) {
      const item = items[resourceId];
      return nonEmpty(own(item, 'thumbnailFileId')) ?? nonEmpty(own(item, 'fileId'));
    }
  }
  return undefined;
}

function changeTypeOf(change) {
  return own(change, 'changeType');
}

function buildBackground(change, previousState, project) {
  if (!isObject(change)) return undefined;
  const data = own(change, 'data');
  const split = isObject(own(change, 'resource')) || isObject(own(change, 'color'));
  let resourceChange;
  let colorChange;
  if (split) {
    resourceChange = isObject(own(change, 'resource')) ? change.resource : undefined;
    colorChange = isObject(own(change, 'color')) ? change.color : undefined;
  } else {
    if (own(data, 'resourceId') !== undefined) resourceChange = change;
    if (own(data, 'colorId') !== undefined) colorChange = change;
  }
  if (!resourceChange && !colorChange) return undefined;
  const resourceData = own(resourceChange, 'data');
  const colorData = own(colorChange, 'data');
  const resourceId = own(resourceData, 'resourceId');
  const out = {
    changeType: changeTypeOf(resourceChange) ?? changeTypeOf(colorChange),
    resourceChangeType: changeTypeOf(resourceChange),
    colorChangeType: changeTypeOf(colorChange),
    resourceId,
    fileId: thumbnailOf(project, resourceId),
  };
  const colorId = own(colorData, 'colorId');
  if (colorChange && colorId !== undefined) {
    const previousColorId = own(own(previousState, 'background'), 'colorId');
    if (split || changeTypeOf(colorChange) === 'delete' || colorId !== previousColorId) {
      const colors = itemsOf(own(project, 'colors'));
      const color = typeof colorId === 'string' && hasOwn(colors, colorId) ? colors[colorId] : undefined;
      out.colorId = colorId;
      out.colorHex = own(color, 'hex');
      out.colorName = nonEmpty(own(color, 'name')) ?? colorId;
    }
  }
  return out;
}

function changeItems(change) {
  const items = own(own(change, 'data'), 'items');
  return Array.isArray(items) ? items : [];
}

function buildCharacters(change, charactersById) {
  if (!isObject(change)) return undefined;
  const items = [];
  for (const item of changeItems(change)) {
    const characterId = own(item, 'id');
    const character = typeof characterId === 'string' ? charactersById.get(characterId) : undefined;
    const sprites = own(item, 'sprites');
    const spriteIds = Array.isArray(sprites) ? sprites.map((s) => own(s, 'resourceId')) : [];
    const spriteFileIds = getSpriteFileIds(own(character, 'sprites'), spriteIds);
    if (spriteFileIds.length === 0) continue;
    items.push({
      characterId,
      characterName: nonEmpty(own(character, 'name')) ?? 'Unknown',
      fileId: spriteFileIds[0],
      spriteFileIds,
    });
  }
  return { changeType: changeTypeOf(change), items };
}

function buildVisuals(change, project) {
  if (!isObject(change)) return undefined;
  const items = [];
  for (const item of changeItems(change)) {
    const resourceId = own(item, 'resourceId');
    const fileId = thumbnailOf(project, resourceId);
    if (fileId === undefined) continue;
    items.push({ visualId: own(item, 'id'), resourceId, fileId });
  }
  return { changeType: changeTypeOf(change), items };
}

/**
 * "NVL" or "ADV" for a line's dialogue action; undefined without one.
 * @param {unknown} dialogue the line's normalised dialogue action
 * @param {unknown} project
 */
export function getDialogueModeLabel(dialogue, project) {
  if (!isObject(dialogue)) return undefined;
  if (dialogue.mode === 'nvl') return 'NVL';
  if (dialogue.mode === 'adv') return 'ADV';
  const layoutId = own(own(dialogue, 'ui'), 'resourceId') ?? own(own(dialogue, 'gui'), 'resourceId');
  const layouts = itemsOf(own(project, 'layouts'));
  const layout = typeof layoutId === 'string' && hasOwn(layouts, layoutId) ? layouts[layoutId] : undefined;
  return own(layout, 'layoutType') === 'dialogue-nvl' ? 'NVL' : 'ADV';
}

function safeActions(line) {
  try {
    const actions = normalizeLineActions(own(line, 'actions'));
    return isObject(actions) ? actions : {};
  } catch {
    return {};
  }
}

/**
 * The decorations of a section's lines, in line order: each line's fields
 * plus what its change entry shows.
 * @param {unknown[]} lines the section's lines (draft applied)
 * @param {unknown} lineChanges the engine's section line changes ({lines: [{id, changes, presentationState}]} or the list)
 * @param {object} project repository state with `characters`, `images`, `videos`, `layouts`, `colors`
 * @returns {object[]}
 */
export function buildLineDecorations(lines, lineChanges, project = {}) {
  const context = contextOf(lineChanges, project);
  const { changeById } = context;

  const list = Array.isArray(lines) ? lines : [];
  // Lines come as fresh copies on every keystroke: their text is the cache key, kept only while the
  // change summary and the project stay the same objects, and only for the lines of the last call.
  const same = memo.project === project && memo.lineChanges === lineChanges;
  const previousMemo = same ? memo.byKey : new Map();
  // Frozen lines cannot change, so they are known by identity first, without their text. Each
  // preview repaint brings a new change summary: a line whose change entries (its own and the line
  // before's) read the same keeps its decoration object, so the editor redraws only what changed.
  const byLine = memo.project === project ? memo.byLine : new WeakMap();
  const entryTexts = new Map();
  const entryText = (id) => {
    if (!entryTexts.has(id)) entryTexts.set(id, safeText(changeById.get(id)));
    return entryTexts.get(id);
  };
  const byKey = new Map();
  memo = { project, lineChanges, byKey, byLine };
  return list.map((line, i) => {
    const previousId = i > 0 ? own(list[i - 1], 'id') : undefined;
    const frozen = isObject(line) && Object.isFrozen(line);
    const known = frozen ? byLine.get(line) : undefined;
    if (known && known.previousId === previousId && known.out.lineNumber === i + 1) {
      if (known.lineChanges === lineChanges) return known.out;
      const entries = [changeById.get(own(line, 'id')), changeById.get(previousId)];
      // entries holding the same values (most often the same objects) keep the decoration without
      // writing them out as text; only entries that differ there are compared by their text
      if (sameValue(entries[0], known.entries[0]) && sameValue(entries[1], known.entries[1])) {
        known.lineChanges = lineChanges;
        known.entries = entries;
        known.texts = undefined;
        return known.out;
      }
      const texts = [entryText(own(line, 'id')), entryText(previousId)];
      known.texts ??= known.entries.map(safeText);
      if (texts[0] !== undefined && texts[1] !== undefined && texts[0] === known.texts[0] && texts[1] === known.texts[1]) {
        known.lineChanges = lineChanges;
        known.entries = entries;
        known.texts = texts;
        return known.out;
      }
    }
    const key = memoKey(line, previousId);
    const hit = key === undefined ? undefined : (byKey.get(key) ?? previousMemo.get(key));
    const out = !hit ? decorateLine(list, i, context, project) : hit.lineNumber === i + 1 ? hit : { ...hit, lineNumber: i + 1 };
    if (key !== undefined) byKey.set(key, out);
    if (frozen) byLine.set(line, { previousId, out, lineChanges, entries: [changeById.get(own(line, 'id')), changeById.get(previousId)] });
    return out;
  });
}

/**
 * The decorations of `lines` from those of `previousLines` (built by buildLineDecorations or by
 * this function with the same change summary and project): when both lists have the same length
 * and the lines that are not the same objects keep their ids, only those lines are decorated
 * again and every other entry is the previous one. Otherwise undefined (build the whole list).
 * Equal in value to buildLineDecorations(lines, lineChanges, project).
 * @param {object[]} previous the previous decorations
 * @param {unknown[]} previousLines the lines they were built from
 * @param {unknown[]} lines
 * @param {unknown} lineChanges the same change summary as for `previous`
 * @param {object} project the same project as for `previous`
 * @returns {object[] | undefined}
 */
export function updateLineDecorations(previous, previousLines, lines, lineChanges, project = {}) {
  if (!Array.isArray(previous) || !Array.isArray(previousLines) || !Array.isArray(lines)) return undefined;
  if (lines.length !== previousLines.length || previous.length !== lines.length) return undefined;
  let out;
  let context;
  const at = [];
  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    const before = previousLines[i];
    if (line === before) continue;
    // a line that came or went, or moved, changes its neighbour's decoration too
    if (!isObject(line) || !isObject(before) || own(line, 'id') !== own(before, 'id')) return undefined;
    context ??= contextOf(lineChanges, project);
    out ??= previous.slice();
    out[i] = decorateLine(lines, i, context, project);
    at.push(i);
  }
  return out ? noteListChange(out, previous, at) : previous;
}

// The change entries by line id and the characters by id: kept while the summary and the project are.
let contextMemo = { lineChanges: undefined, project: undefined, value: undefined };

function contextOf(lineChanges, project) {
  if (contextMemo.value && contextMemo.lineChanges === lineChanges && contextMemo.project === project) return contextMemo.value;
  const entries = Array.isArray(lineChanges) ? lineChanges : own(lineChanges, 'lines');
  const changeById = new Map();
  for (const entry of Array.isArray(entries) ? entries : []) {
    const id = own(entry, 'id');
    if (typeof id === 'string' && !changeById.has(id)) changeById.set(id, entry);
  }
  const charactersById = new Map();
  for (const entry of flattenTreeCollection(own(project, 'characters'))) charactersById.set(entry.id, entry);
  const value = { changeById, charactersById };
  contextMemo = { lineChanges, project, value };
  return value;
}

function decorateLine(list, i, { changeById, charactersById }, project) {
  const line = list[i];
  const entry = changeById.get(own(line, 'id'));
  const previous = i > 0 ? changeById.get(own(list[i - 1], 'id')) : undefined;
  const changes = isObject(own(entry, 'changes')) ? entry.changes : {};
  const actions = safeActions(line);
  const out = { ...(isObject(line) ? line : {}), lineNumber: i + 1 };

  const speakerId = own(own(own(entry, 'presentationState'), 'dialogue'), 'characterId');
  const speaker = typeof speakerId === 'string' ? charactersById.get(speakerId) : undefined;
  const characterFileId = nonEmpty(own(speaker, 'fileId'));
  if (characterFileId !== undefined) out.characterFileId = characterFileId;

  const background = buildBackground(own(changes, 'background'), own(previous, 'presentationState'), project);
  if (background) out.background = background;
  const characterSprites = buildCharacters(own(changes, 'character'), charactersById);
  if (characterSprites) out.characterSprites = characterSprites;
  const visual = buildVisuals(own(changes, 'visual'), project);
  if (visual) out.visual = visual;
  const bgm = own(changes, 'bgm');
  if (isObject(bgm)) out.bgm = { changeType: changeTypeOf(bgm), resourceId: own(own(bgm, 'data'), 'resourceId') };

  if (own(own(actions.screen, 'animations'), 'resourceId') !== undefined) out.screenTransition = true;
  if (own(actions.sectionTransition, 'sectionId') !== undefined || own(actions.sectionTransition, 'sceneId') !== undefined) out.sectionTransition = true;
  const choiceItems = own(actions.choice, 'items');
  if (Array.isArray(choiceItems) && choiceItems.length > 0) out.hasChoices = true;
  if (isObject(actions.conditional)) out.hasConditional = true;
  if (isObject(actions.updateVariable)) out.hasUpdateVariable = true;

  const sfx = own(changes, 'sfx');
  if (isObject(sfx)) { out.hasSfx = true; out.sfxChangeType = changeTypeOf(sfx); }
  const next = own(changes, 'setNextLineConfig');
  if (isObject(next) || isObject(actions.setNextLineConfig)) {
    out.hasSetNextLineConfig = true;
    out.setNextLineConfigChangeType = changeTypeOf(next);
  }
  const dialogue = own(changes, 'dialogue');
  if (isObject(dialogue)) {
    out.hasDialogueLayout = true;
    out.dialogueChangeType = changeTypeOf(dialogue);
  }
  const label = getDialogueModeLabel(actions.dialogue, project);
  if (label !== undefined) out.dialogueModeLabel = label;
  const control = own(changes, 'control');
  if (isObject(control)) { out.hasControl = true; out.controlChangeType = changeTypeOf(control); }
  return out;
}

// Plain data equal key by key (key order aside, which no decoration reads). False where unsure
// (NaN, very deep values): the caller compares the text then.
function sameValue(a, b, depth = 0) {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null || depth > 64) return false;
  if (Array.isArray(a) || Array.isArray(b)) {
    if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i += 1) if (!sameValue(a[i], b[i], depth + 1)) return false;
    return true;
  }
  if (Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  for (const key of keys) if (!hasOwn(b, key) || !sameValue(a[key], b[key], depth + 1)) return false;
  return true;
}

let memo = { project: undefined, lineChanges: undefined, byKey: new Map(), byLine: new WeakMap() };

function safeText(value) {
  try {
    return JSON.stringify(value ?? null);
  } catch {
    return undefined;
  }
}

function memoKey(line, previousId) {
  if (!isObject(line)) return undefined;
  try {
    return `${JSON.stringify(previousId ?? null)}\u0000${JSON.stringify(line)}`;
  } catch {
    return undefined;
  }
}
