// The dialogue box: how mode and layout decide each other, the state read
// from a stored dialogue and the presentation keys it writes.
import { getAnimationKindById } from '../../shared/animationOptions.js';
import { getCharacterSpriteGroups } from '../../spriteGroups.js';
import { spriteChoicesOf, spritesFromChoices } from './stagePayloads.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;
const layoutTypeOf = (mode) => (mode === 'nvl' ? 'dialogue-nvl' : 'dialogue-adv');
const listOf = (v) => (Array.isArray(v) ? v.filter(isPlain) : []);
const firstTransformId = (transforms) => Object.keys(isPlain(transforms?.items) ? transforms.items : {}).find((k) => transforms.items[k]?.type !== 'folder');
const transformExists = (transforms, id) => hasText(id) && isPlain(transforms?.items) && Object.hasOwn(transforms.items, id) && transforms.items[id]?.type !== 'folder';

/**
 * Mode and layout deciding each other: "nvl" when asked or the chosen layout
 * is an NVL one; the chosen layout when it fits the mode, else the first one
 * of the mode's type, else none.
 * @returns {{mode: 'adv' | 'nvl', layoutId: string | undefined}}
 */
export function resolveModeAndLayout(formMode, layoutId, layouts) {
  const list = listOf(layouts);
  const chosen = list.find((l) => l.id === layoutId);
  const mode = formMode === 'nvl' || chosen?.layoutType === 'dialogue-nvl' ? 'nvl' : 'adv';
  const type = layoutTypeOf(mode);
  const layout = chosen?.layoutType === type ? chosen : list.find((l) => l.layoutType === type);
  return { mode, layoutId: layout?.id };
}

/** The layouts the "Layout" select offers in a mode. */
export const layoutsOfMode = (layouts, mode) => listOf(layouts).filter((l) => l.layoutType === layoutTypeOf(mode));

const characterItems = (characters) => listOf(characters).filter((c) => c.type === 'character');
const characterById = (characters, id) => listOf(characters).find((c) => c.id === id);

function isImageSpriteOf(character, spriteId) {
  const items = isPlain(character?.sprites?.items) ? character.sprites.items : {};
  return Object.hasOwn(items, spriteId) && items[spriteId]?.type === 'image';
}

/** The character whose image sprites hold every given id: the speaker first, else the first character. */
export function resolveSpriteCharacter(characters, speakerId, spriteIds) {
  if (spriteIds.length === 0) return undefined;
  const holdsAll = (c) => spriteIds.every((id) => isImageSpriteOf(c, id));
  const speaker = characterById(characters, speakerId);
  if (speaker && holdsAll(speaker)) return speaker;
  return characterItems(characters).find(holdsAll);
}

/** The editor state read from a stored dialogue. */
export function dialogueStateFromStored(stored, { layouts, characters, animations } = {}) {
  const d = isPlain(stored) ? stored : {};
  const storedLayoutId = hasText(d.ui?.resourceId) ? d.ui.resourceId : hasText(d.gui?.resourceId) ? d.gui.resourceId : undefined;
  const { mode, layoutId } = resolveModeAndLayout(d.mode, storedLayoutId, layouts);
  const speakerId = hasText(d.characterId) ? d.characterId : '';
  const speaker = characterById(characters, speakerId);
  const customName = hasText(d.character?.name);
  const sprite = isPlain(d.character?.sprite) ? d.character.sprite : {};
  const spriteItems = listOf(sprite.items).filter((s) => hasText(s.resourceId));
  const spriteCharacter = resolveSpriteCharacter(characters, speakerId, spriteItems.map((s) => s.resourceId));
  const animationId = spriteCharacter && hasText(sprite.animations?.resourceId) ? sprite.animations.resourceId : '';
  const kind = animationId ? getAnimationKindById(animations, animationId) : 'none';
  const hasSpeaker = speakerId !== '' || customName;
  const choices = spriteCharacter ? spriteChoicesOf(spriteCharacter, spriteItems) : {};
  return {
    selectedMode: mode,
    selectedResourceId: layoutId ?? '',
    selectedCharacterId: speakerId,
    customCharacterName: customName,
    characterName: customName ? d.character.name : hasText(speaker?.name) ? speaker.name : '',
    spriteCharacterId: spriteCharacter?.id ?? '',
    characterSpriteEnabled: Object.keys(choices).length > 0,
    spriteTransformId: spriteCharacter && hasText(sprite.transformId) ? sprite.transformId : '',
    spriteAnimationId: animationId,
    spriteAnimationMode: animationId ? (kind === 'none' ? 'update' : kind) : 'none',
    selectedSpriteIds: choices,
    tempSelectedSpriteIds: { ...choices },
    persistCharacter: hasSpeaker && d.persistCharacter === true,
    appendDialogue: mode === 'adv' && d.append === true,
    clearPage: d.clearPage === true,
  };
}

/**
 * The state after a form change.
 * @param {object} state
 * @param {object} values the form's values
 * @param {{layouts: object[], characters: object[]}} data
 */
export function applyDialogueFormChange(state, values, { layouts, characters }) {
  const v = isPlain(values) ? values : {};
  const { mode, layoutId } = resolveModeAndLayout(v.mode === 'nvl' ? 'nvl' : 'adv', hasText(v.resourceId) ? v.resourceId : state.selectedResourceId, layouts);
  const speakerId = hasText(v.characterId) ? v.characterId : '';
  const custom = v.customCharacterName === true || v.customCharacterName === 'true';
  const itemName = characterById(characters, speakerId)?.name ?? '';
  let name;
  if (!custom) name = itemName;
  else if (!state.customCharacterName && !hasText(v.characterName)) name = itemName;
  else name = typeof v.characterName === 'string' ? v.characterName : '';
  const hadSpeaker = hasText(state.selectedCharacterId) || state.customCharacterName === true;
  const hasSpeaker = speakerId !== '' || custom;
  const persist = v.persistCharacter === true || v.persistCharacter === 'true';
  const next = {
    ...state,
    selectedMode: mode,
    selectedResourceId: layoutId ?? '',
    selectedCharacterId: speakerId,
    customCharacterName: custom,
    characterName: name,
    persistCharacter: hadSpeaker && hasSpeaker ? persist : false,
    appendDialogue: mode === 'adv' && (v.append === true || v.append === 'true'),
    clearPage: v.clearPage === true || v.clearPage === 'true',
  };
  const reset = mode !== state.selectedMode || hadSpeaker !== hasSpeaker;
  return { state: next, reset };
}

/**
 * The `dialogue` presentation keys, or undefined while no layout resolves.
 * @param {object} state
 * @param {{layouts: object[], characters: object[], transforms: object, stored?: object, temporary?: boolean}} data
 */
export function buildDialoguePayload(state, { layouts, characters, transforms, stored, temporary = false }) {
  const { mode, layoutId } = resolveModeAndLayout(state.selectedMode, state.selectedResourceId, layouts);
  if (!hasText(layoutId)) return undefined;
  const out = { mode, ui: { resourceId: layoutId } };
  if (hasText(state.selectedCharacterId)) out.characterId = state.selectedCharacterId;
  const character = {};
  if (state.customCharacterName === true) character.name = typeof state.characterName === 'string' ? state.characterName : '';
  const spriteCharacter = characterById(characters, state.spriteCharacterId);
  if (spriteCharacter) {
    const choices = temporary ? state.tempSelectedSpriteIds : state.selectedSpriteIds;
    const items = spritesFromChoices(spriteCharacter, choices);
    const transformId = transformExists(transforms, state.spriteTransformId) ? state.spriteTransformId : firstTransformId(transforms);
    if (items.length > 0 && hasText(transformId)) {
      character.sprite = { transformId, items };
      if (state.spriteAnimationMode !== 'none' && hasText(state.spriteAnimationId)) character.sprite.animations = { resourceId: state.spriteAnimationId };
    }
  }
  if (Object.keys(character).length > 0) out.character = character;
  if (mode === 'adv') {
    if (state.appendDialogue === true) out.append = true;
    else if (stored?.append === true) out.append = false;
  }
  out.persistCharacter = (hasText(state.selectedCharacterId) || state.customCharacterName === true) && state.persistCharacter === true;
  if (mode === 'nvl' && state.clearPage === true) out.clearPage = true;
  return out;
}

/** The preview's dialogue: the payload with a copy of the stored content; {} without a layout. */
export function dialoguePreviewState(state, data) {
  const payload = buildDialoguePayload(state, { ...data, temporary: state.mode === 'sprite-select' });
  if (!payload) return {};
  const content = data.stored?.content;
  return { dialogue: { ...payload, ...(content !== undefined ? { content: structuredClone(content) } : {}) } };
}

/** The groups of the sprite character (for its sprite group boxes and tabs). */
export const spriteGroupsOf = (characters, id) => getCharacterSpriteGroups(characterById(characters, id));
