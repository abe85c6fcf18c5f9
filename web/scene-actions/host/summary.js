// The summary list of an actions object: which kinds are shown, the text of
// each row, its small previews (thumbnails, swatches, sprite stacks) and the
// value an editor opens with. Pure: actions, the presentation state at the
// line and the repository state in, rows out, in one fixed order.
//
// BGM, characters, visuals and control come from the presentation state,
// because what the author sees on stage at a line is the state the engine
// reached, not only what this line changes. The line's own value is used
// when the state holds nothing for that kind (a host without a preview).
import { LINE_ACTION_CATALOGUE } from '../catalogue.js';
import { getRuntimeActionModes, summarizeRuntimeAction } from '../runtimeActions.js';
import { getSpriteFileIds } from '../spriteGroups.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;
const ownItems = (collection) => (isPlain(collection) && isPlain(collection.items) ? collection.items : {});

/** The item with that id of a collection of R, looked up as an own property. */
export function lookupItem(repositoryState, collection, id) {
  if (!hasText(id) || !isPlain(repositoryState)) return undefined;
  const items = ownItems(repositoryState[collection]);
  return Object.hasOwn(items, id) && isPlain(items[id]) ? items[id] : undefined;
}

const ICONS = Object.fromEntries(LINE_ACTION_CATALOGUE.map((e) => [e.mode, e.icon]));

/** Text of at most 36 characters: longer text keeps its first 33 and "...". */
export function clipText(value) {
  const text = value === undefined || value === null ? '' : String(value);
  const chars = Array.from(text);
  return chars.length > 36 ? `${chars.slice(0, 33).join('')}...` : text;
}

/** A stored value shown as text (booleans as "true"/"false", objects as JSON). */
export function valueText(value) {
  if (value === undefined || value === null) return '';
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;
const keyCount = (v) => (isPlain(v) ? Object.keys(v).length : 0);

function resourcePreview(R, id, order = ['images', 'videos', 'layouts']) {
  const types = { images: 'image', videos: 'video', layouts: 'layout' };
  for (const collection of order) {
    const item = lookupItem(R, collection, id);
    if (item) return { ...item, type: types[collection] };
  }
  return undefined;
}

function backgroundOf(A, P) {
  const own = isPlain(A.background) ? A.background : undefined;
  const fromState = isPlain(P.background) ? P.background : {};
  if (!own) return isPlain(P.background) ? P.background : undefined;
  if (!hasText(own.resourceId) && hasText(own.colorId) && hasText(fromState.resourceId)) return { ...own, resourceId: fromState.resourceId };
  if (hasText(own.resourceId) && !hasText(own.colorId) && hasText(fromState.colorId)) return { ...own, colorId: fromState.colorId };
  return own;
}

function backgroundRow(bg, R) {
  if (!bg || (!hasText(bg.resourceId) && !hasText(bg.colorId))) return undefined;
  const colour = hasText(bg.colorId) ? lookupItem(R, 'colors', bg.colorId) : undefined;
  const colourPart = hasText(bg.colorId)
    ? { colorId: bg.colorId, colorName: hasText(colour?.name) ? colour.name : bg.colorId, colorHex: hasText(colour?.hex) ? colour.hex : '' }
    : {};
  const resource = hasText(bg.resourceId) ? resourcePreview(R, bg.resourceId) : undefined;
  let preview;
  if (resource) preview = { ...resource, ...colourPart };
  else if (hasText(bg.colorId)) preview = { type: 'color', name: colourPart.colorName, ...colourPart };
  const label = hasText(resource?.name) ? resource.name : preview?.type === 'color' ? preview.name : hasText(bg.resourceId) ? bg.resourceId : 'Background';
  const thumbnailFileId = resource && resource.type !== 'layout' ? (resource.type === 'video' ? resource.thumbnailFileId || resource.fileId : resource.fileId) : resource?.thumbnailFileId;
  return { label, preview: preview ?? {}, swatch: colourPart.colorHex ?? '', thumbnailFileId: thumbnailFileId ?? '' };
}

function screenRow(screen, R) {
  if (!isPlain(screen)) return undefined;
  const animationId = isPlain(screen.animations) ? screen.animations.resourceId : undefined;
  const hasOpacity = screen.opacity !== undefined && screen.opacity !== null;
  if (!hasText(animationId) && !hasOpacity && !isPlain(screen.blur)) return undefined;
  const animation = lookupItem(R, 'animations', animationId);
  return { label: hasText(animation?.name) ? animation.name : hasText(animationId) ? animationId : 'Screen' };
}

function characterPreview(value, R) {
  const items = isPlain(value) && Array.isArray(value.items) ? value.items : [];
  const out = [];
  for (const entry of items) {
    if (!isPlain(entry)) continue;
    const character = lookupItem(R, 'characters', entry.id);
    const spriteIds = Array.isArray(entry.sprites) ? entry.sprites.map((s) => (isPlain(s) ? s.resourceId : undefined)) : [];
    let fileIds = character ? getSpriteFileIds(character.sprites, spriteIds) : [];
    if (fileIds.length === 0 && hasText(character?.fileId)) fileIds = [character.fileId];
    if (fileIds.length > 0) out.push({ id: entry.id, name: hasText(character?.name) ? character.name : entry.id, fileIds });
  }
  return out;
}

function visualPreview(value, R) {
  const items = isPlain(value) && Array.isArray(value.items) ? value.items : [];
  const collections = { image: 'images', video: 'videos', layout: 'layouts' };
  const out = [];
  for (const entry of items) {
    if (!isPlain(entry)) continue;
    const order = Object.hasOwn(collections, entry.resourceType) ? [collections[entry.resourceType]] : undefined;
    const resource = resourcePreview(R, entry.resourceId, order);
    const fileId = resource ? (resource.thumbnailFileId || resource.fileId) : '';
    if (hasText(fileId)) out.push({ id: entry.id, resourceId: entry.resourceId, fileId });
  }
  return out;
}

function sectionTransitionRow(value, R, currentSceneId) {
  if (!isPlain(value)) return undefined;
  const scene = lookupItem(R, 'scenes', value.sceneId);
  if (!scene || scene.type !== 'scene') return undefined;
  const sections = ownItems(scene.sections);
  const section = hasText(value.sectionId) && Object.hasOwn(sections, value.sectionId) ? sections[value.sectionId] : undefined;
  const sectionName = hasText(section?.name) ? section.name : 'Unknown Section';
  if (value.sceneId === currentSceneId) return { label: sectionName };
  return { label: `${hasText(scene.name) ? scene.name : 'Unknown Scene'} - ${sectionName}` };
}

function resetStoryRow(value, R) {
  const sectionId = isPlain(value) ? value.sectionId : undefined;
  let found;
  for (const scene of Object.values(ownItems(R.scenes))) {
    if (!isPlain(scene) || scene.type !== 'scene') continue;
    const sections = ownItems(scene.sections);
    if (hasText(sectionId) && Object.hasOwn(sections, sectionId) && isPlain(sections[sectionId])) {
      found = { scene, section: sections[sectionId] };
      break;
    }
  }
  let names;
  if (found) names = [found.scene.name, found.section.name].filter(hasText);
  else names = hasText(sectionId) ? [sectionId] : [];
  return { label: names.length > 0 ? `Reset story at ${names.join(' - ')}` : 'Reset story at section' };
}

function dialogueRow(dialogue, ownDialogue, R) {
  if (!isPlain(dialogue)) return undefined;
  const clearing = dialogue.clear === true;
  const layoutId = isPlain(dialogue.ui) ? dialogue.ui.resourceId : isPlain(dialogue.gui) ? dialogue.gui.resourceId : undefined;
  const layout = lookupItem(R, 'layouts', layoutId);
  const label = clearing ? 'Dialogue: Clear' : hasText(layout?.name) ? layout.name : 'No layout';
  const chips = [];
  const mode = dialogue.mode === 'nvl' || dialogue.mode === 'adv' ? dialogue.mode : layout?.layoutType === 'dialogue-nvl' ? 'nvl' : 'adv';
  chips.push(mode.toUpperCase());
  const character = isPlain(dialogue.character) ? dialogue.character : {};
  const customName = hasText(character.name) ? character.name : '';
  if (!clearing && customName) chips.push(`Name: ${clipText(customName)}`);
  const sprite = isPlain(character.sprite) ? character.sprite : undefined;
  const spriteCount = Array.isArray(sprite?.items) ? sprite.items.length : 0;
  if (spriteCount > 0) chips.push(`Sprite: ${spriteCount} layer${spriteCount === 1 ? '' : 's'}`);
  else if (isPlain(sprite?.animations) && hasText(sprite.animations.resourceId)) chips.push('Sprite Animation');
  if (ownDialogue?.append === true || dialogue.append === true) chips.push('append');
  if (!clearing && (hasText(dialogue.characterId) || customName) && dialogue.persistCharacter === true) chips.push('Persist Speaker');
  return { label, chips };
}

function conditionalRow(value) {
  const branches = isPlain(value) && Array.isArray(value.branches) ? value.branches.filter(isPlain) : [];
  const k = branches.filter((b) => Object.hasOwn(b, 'when')).length;
  const hasDefault = branches.some((b) => !Object.hasOwn(b, 'when'));
  let summary;
  if (k === 0) summary = hasDefault ? 'default' : '0 branches';
  else summary = `${k === 1 ? '1 branch' : `${k} branches`}${hasDefault ? ' + default' : ''}`;
  const nested = branches.reduce((n, b) => n + keyCount(b.actions), 0);
  return { label: `Conditional: ${summary}`, secondLine: `${nested} nested action${nested === 1 ? '' : 's'}` };
}

function slotText(value) {
  if (!isPlain(value)) return '';
  for (const key of ['slotId', 'slot', 'slotKey']) {
    const v = value[key];
    if (v !== undefined && v !== null && v !== '') return String(v);
  }
  return '';
}

function updateVariableRow(value, R) {
  const operations = isPlain(value) && Array.isArray(value.operations) ? value.operations.filter(isPlain) : [];
  const phrases = operations.map((op) => {
    const variable = lookupItem(R, 'variables', op.variableId);
    const name = hasText(variable?.name) ? variable.name : valueText(op.variableId);
    const has = op.value !== undefined && op.value !== null && op.value !== '';
    const v = valueText(op.value);
    switch (op.op) {
      case 'toggle': return `${name} toggle`;
      case 'set': return `${name} = ${v}`;
      case 'increment': return `${name} +${has ? v : 1}`;
      case 'decrement': return `${name} -${has ? v : 1}`;
      case 'multiply': return `${name} *${v}`;
      case 'divide': return `${name} /${v}`;
      default: return `${name} ${valueText(op.op)}`;
    }
  });
  return { label: phrases.length > 0 ? phrases.join(', ') : 'No operations' };
}

const FLAG_LABELS = [
  ['nextLine', 'Next Line'],
  ['toggleAutoMode', 'Toggle Auto Mode'],
  ['toggleSkipMode', 'Toggle Skip Mode'],
  ['startSkipMode', 'Start Skip Mode'],
  ['stopSkipMode', 'Stop Skip Mode'],
  ['toggleDialogueUI', 'Toggle Dialogue Box Visibility'],
];

/**
 * The summary of one actions object.
 * @param {{actions?: object, presentationState?: object, repositoryState?: object, actionType?: string, currentSceneId?: string}} input
 *   `actions` already normalised
 * @returns {{actions: Record<string, any>, preview: Record<string, any>, rows: Array<{mode: string, icon: string, label: string, secondLine?: string, chips?: string[]}>}}
 *   `actions`: the value each shown kind opens its editor with
 */
export function selectActionsData({ actions, presentationState, repositoryState, actionType, currentSceneId } = {}) {
  const A = isPlain(actions) ? actions : {};
  const P = isPlain(presentationState) ? presentationState : {};
  const R = isPlain(repositoryState) ? repositoryState : {};
  const has = (key) => Object.hasOwn(A, key);
  const fromState = (key) => (isPlain(P[key]) ? P[key] : isPlain(A[key]) ? A[key] : undefined);
  const shown = {};
  const preview = {};
  const rows = [];
  const add = (mode, row, value) => {
    if (!row) return;
    shown[mode] = value;
    rows.push({ mode, icon: ICONS[mode] ?? 'settings', ...row });
  };

  const control = fromState('control');
  if (control) {
    const item = lookupItem(R, 'controls', control.resourceId);
    preview.control = { name: hasText(item?.name) ? item.name : '' };
    add('control', { label: hasText(item?.name) ? item.name : 'Control' }, control);
  }

  const bg = backgroundOf(A, P);
  const bgRow = backgroundRow(bg, R);
  if (bgRow) {
    preview.background = bgRow.preview;
    add('background', { label: bgRow.label, swatch: bgRow.swatch, thumbnailFileId: bgRow.thumbnailFileId }, bg);
  }

  add('screen', screenRow(A.screen, R), A.screen);

  const bgm = fromState('bgm');
  if (bgm) {
    const sound = lookupItem(R, 'sounds', bgm.resourceId);
    preview.bgm = { name: hasText(sound?.name) ? sound.name : '' };
    add('bgm', { label: hasText(sound?.name) ? sound.name : 'BGM' }, bgm);
  }

  if (isPlain(A.sfx)) {
    const items = Array.isArray(A.sfx.items) ? A.sfx.items : [];
    const names = items.map((e) => (isPlain(e) ? lookupItem(R, 'sounds', e.resourceId)?.name : undefined)).filter(hasText);
    preview.sfx = { names };
    add('sfx', { label: names.length > 0 ? names.join(', ') : 'Sound Effects' }, A.sfx);
  }

  const character = fromState('character');
  if (character) {
    preview.character = characterPreview(character, R);
    add('character', { label: 'Characters', sprites: preview.character }, character);
  }

  const visual = fromState('visual');
  if (visual) {
    preview.visual = visualPreview(visual, R);
    add('visual', { label: 'Visuals', thumbnails: preview.visual }, visual);
  }

  add('sectionTransition', sectionTransitionRow(A.sectionTransition, R, currentSceneId), A.sectionTransition);
  if (has('resetStoryAtSection')) add('resetStoryAtSection', resetStoryRow(A.resetStoryAtSection, R), A.resetStoryAtSection);

  const ownDialogue = isPlain(A.dialogue) ? A.dialogue : undefined;
  const dialogue = actionType === 'system' ? ownDialogue ?? (isPlain(P.dialogue) ? P.dialogue : undefined) : (isPlain(P.dialogue) ? P.dialogue : ownDialogue);
  add('dialogue', dialogueRow(dialogue, ownDialogue, R), dialogue);

  if (isPlain(A.choice)) {
    const items = Array.isArray(A.choice.items) ? A.choice.items : [];
    add('choice', { label: 'Choices', chips: items.map((i) => clipText(isPlain(i) ? i.content : '')) }, A.choice);
  }

  for (const [mode, label] of FLAG_LABELS) if (has(mode)) add(mode, { label }, A[mode]);

  for (const mode of getRuntimeActionModes()) {
    if (!has(mode)) continue;
    const s = summarizeRuntimeAction(mode, A[mode]);
    rows.push({ mode, icon: s.icon, label: s.summary });
    shown[mode] = A[mode];
  }

  if (has('pushOverlay')) {
    const layout = lookupItem(R, 'layouts', isPlain(A.pushOverlay) ? A.pushOverlay.resourceId : undefined);
    if (layout) add('pushOverlay', { label: `Push overlay: ${valueText(layout.name)}` }, A.pushOverlay);
  }
  if (has('popOverlay')) add('popOverlay', { label: 'Pop current overlay' }, A.popOverlay);

  if (has('rollbackByOffset')) {
    const raw = isPlain(A.rollbackByOffset) ? A.rollbackByOffset.offset : undefined;
    const n = raw === null || raw === '' || typeof raw === 'boolean' ? NaN : Number(raw);
    const offset = Number.isFinite(n) ? n : -1;
    const size = Math.abs(offset);
    add('rollbackByOffset', { label: `Rollback by ${size} line${size === 1 ? '' : 's'}` }, A.rollbackByOffset);
  }

  if (has('showConfirmDialog')) {
    const v = isPlain(A.showConfirmDialog) ? A.showConfirmDialog : {};
    const layout = lookupItem(R, 'layouts', v.resourceId);
    const name = hasText(layout?.name) ? layout.name : hasText(v.resourceId) ? v.resourceId : 'No layout';
    add('showConfirmDialog', {
      label: `Show confirm dialog: ${name}`,
      secondLine: `Confirm: ${keyCount(v.confirmActions)} action(s), Cancel: ${keyCount(v.cancelActions)} action(s)`,
    }, A.showConfirmDialog);
  }
  if (has('hideConfirmDialog')) add('hideConfirmDialog', { label: 'Hide confirm dialog' }, A.hideConfirmDialog);

  for (const [mode, word] of [['saveSlot', 'Save'], ['loadSlot', 'Load']]) {
    if (!has(mode)) continue;
    const slot = slotText(A[mode]);
    add(mode, { label: `${word} slot ${slot || 'Auto'}` }, A[mode]);
  }

  if (has('setNextLineConfig')) add('setNextLineConfig', { label: 'Next Line Config' }, A.setNextLineConfig);
  if (has('updateVariable')) add('updateVariable', updateVariableRow(A.updateVariable, R), A.updateVariable);
  if (has('conditional')) add('conditional', conditionalRow(A.conditional), A.conditional);

  return { actions: shown, preview, rows };
}
