// The presentation fold: what is on screen after a line, computed from the
// presentation keys of a section's lines, plus the animation-free previous
// state, the change summaries of the editor and the dialogue history.
import { isDraft, original } from 'immer';
import { copy, has, hasOwn, isDeepFrozen, isObject, jsonText, sameData } from './util.js';

export const TRANSFORM_KEYS = ['x', 'y', 'anchorX', 'anchorY', 'scaleX', 'scaleY', 'rotation', 'originX', 'originY'];

export const isPersistentAnimations = (animations) => isObject(animations) && animations.playback?.continuity === 'persistent';

const cleanUndefined = (state) => {
  for (const key of Object.keys(state)) if (state[key] === undefined) delete state[key];
  return state;
};

function mergeItems(items, previous, isValid) {
  const prev = Array.isArray(previous) ? previous : [];
  const out = [];
  (Array.isArray(items) ? items : []).forEach((item, i) => {
    if (!isObject(item)) return;
    const before = prev[i]?.id === item.id ? prev[i] : prev.find((p) => p?.id === item.id);
    let next = copy(item);
    const touchesLook = has(item, 'opacity') || has(item, 'blur') || TRANSFORM_KEYS.some((k) => has(item, k));
    if (!isValid(item) && touchesLook && before) {
      next = { ...copy(before), ...next };
      if (!hasOwn(item, 'animations')) delete next.animations;
    }
    if (before) {
      for (const key of [...TRANSFORM_KEYS, 'opacity']) if (!has(next, key) && has(before, key)) next[key] = before[key];
      if (!has(next, 'blur') && has(before, 'blur')) next.blur = copy(before.blur);
    }
    if (isValid(next) || next.animations) out.push(next);
  });
  return out;
}

const visualValid = (item) => !!item.resourceId;
const characterValid = (item) => (Array.isArray(item.sprites) && item.sprites.length > 0) || !!item.transformId || !!item.resourceId;

const quietItems = (items) => items.map((item) => (hasOwn(item, 'animations') ? { ...item, animations: {} } : item));

function reduceBackground(S, A) {
  if (!has(A, 'background')) {
    if (S.background && hasOwn(S.background, 'animations') && !isPersistentAnimations(S.background.animations)) {
      S.background = { ...S.background, animations: {} };
    }
    return;
  }
  const B = A.background;
  const P = S.background;
  const four = ['resourceId', 'colorId', 'opacity', 'blur'].some((k) => has(B, k));
  if (!four) {
    if (B.animations) S.background = P ? { ...P, animations: copy(B.animations) } : { animations: copy(B.animations) };
    else delete S.background;
    return;
  }
  const result = copy(B);
  if (P) {
    if (!has(B, 'resourceId') && has(P, 'resourceId')) {
      result.resourceId = P.resourceId;
      if (!hasOwn(B, 'transformId') && hasOwn(P, 'transformId')) result.transformId = P.transformId;
    }
    if (!has(B, 'colorId') && has(P, 'colorId')) result.colorId = P.colorId;
    if (!has(B, 'opacity') && has(P, 'opacity')) result.opacity = P.opacity;
    if (!has(B, 'blur') && has(P, 'blur')) result.blur = copy(P.blur);
  }
  if (!has(result, 'resourceId') && !has(result, 'colorId')) { delete S.background; return; }
  if (P && result.resourceId === P.resourceId && result.transformId === P.transformId && !hasOwn(result, 'animations') && isPersistentAnimations(P.animations)) {
    result.animations = copy(P.animations);
  }
  S.background = result;
}

function reduceDialogue(S, A, raw) {
  const D = A.dialogue;
  if (!has(A, 'dialogue')) {
    const T = S.dialogue;
    if (!T) return;
    const next = { ...T };
    if (next.character?.sprite && hasOwn(next.character.sprite, 'animations')) {
      next.character = { ...next.character, sprite: { ...next.character.sprite, animations: {} } };
    }
    if (next.mode === 'adv') {
      next.content = undefined;
      delete next.initialRevealedContent;
      if (next.persistCharacter !== true) { delete next.characterId; delete next.character; }
    }
    S.dialogue = cleanUndefined(next);
    return;
  }
  const T = S.dialogue ? { ...S.dialogue } : {};
  const M = T.mode;
  if (isObject(D.ui)) {
    if (D.ui.animations && !D.ui.resourceId) T.ui = { ...T.ui, animations: copy(D.ui.animations) };
    else T.ui = { ...D.ui };
  } else if (T.ui && hasOwn(T.ui, 'animations')) {
    T.ui = { ...T.ui, animations: {} };
  }
  if (D.mode === 'adv') T.mode = 'adv';
  else if (D.mode === 'nvl') {
    if (M !== 'nvl') T.lines = [];
    T.mode = 'nvl';
  }
  const append = D.append === true && M !== 'nvl' && T.mode !== 'nvl' && Array.isArray(D.content);
  if (has(D, 'content')) {
    if (!append) {
      T.content = D.content;
      delete T.initialRevealedContent;
    } else {
      if (Array.isArray(T.content) && T.content.length) T.initialRevealedContent = copy(T.content);
      else delete T.initialRevealedContent;
      T.content = [...(Array.isArray(T.content) ? T.content : []), ...D.content];
    }
  }
  const persist = hasOwn(D, 'persistCharacter') ? D.persistCharacter === true : T.persistCharacter === true;
  if (persist) T.persistCharacter = true;
  else delete T.persistCharacter;
  if (hasOwn(D, 'characterId')) {
    if (D.characterId) T.characterId = D.characterId;
    else delete T.characterId;
  } else if (!persist && !append) delete T.characterId;
  const collected = {};
  let any = false;
  if (isObject(D.character) && hasOwn(D.character, 'name')) { collected.name = D.character.name; any = true; }
  else if (hasOwn(D, 'characterName')) { collected.name = D.characterName; any = true; }
  if (isObject(D.character) && hasOwn(D.character, 'sprite')) { collected.sprite = copy(D.character.sprite); any = true; }
  if (any) {
    if (!hasOwn(D, 'characterId') && persist && T.character) T.character = { ...copy(T.character), ...collected };
    else T.character = collected;
  } else if (hasOwn(D, 'characterId') || (!persist && !append)) {
    delete T.character;
  }
  if (!(isObject(D.character) && hasOwn(D.character, 'sprite')) && T.character?.sprite && hasOwn(T.character.sprite, 'animations')) {
    T.character = { ...T.character, sprite: { ...T.character.sprite, animations: {} } };
  }
  if (D.clear) { delete S.dialogue; return; }
  if (D.clearPage && T.mode === 'nvl') T.lines = [];
  if (T.mode === 'nvl' && has(D, 'content')) {
    const entry = { content: D.content, characterId: T.characterId || null };
    if (T.character) entry.character = copy(T.character);
    T.lines = [...(Array.isArray(T.lines) ? T.lines : []), entry];
  }
  S.dialogue = cleanUndefined(T);
  void raw;
}

function reduceShown(S, A, key, { mergeAnimations = false, deep = false } = {}) {
  if (!has(A, key)) { delete S[key]; return; }
  const v = A[key];
  if (v.animations && !v.resourceId) {
    S[key] = mergeAnimations ? { ...S[key], animations: copy(v.animations) } : { animations: copy(v.animations) };
  } else if (!v.resourceId) delete S[key];
  else S[key] = deep ? copy(v) : v;
}

// Presentation keys whose payload is an object. Stored lines may hold null
// (or another non-object) under one of them; such a payload is read as
// absent so that the rest of the line still applies.
const OBJECT_KEYS = ['screen', 'background', 'sfx', 'bgm', 'visual', 'dialogue', 'character', 'layout', 'choice', 'form', 'control', 'voice'];

/** The actions object with non-object presentation payloads left out (the same object when there are none). */
export function presentationActions(A) {
  if (!isObject(A)) return {};
  let out = A;
  for (const key of OBJECT_KEYS) {
    if (!hasOwn(A, key) || A[key] === undefined || isObject(A[key])) continue;
    if (out === A) out = { ...A };
    delete out[key];
  }
  return out;
}

/** Applies one actions object to a presentation state (returns a new state). */
export function foldStep(state, actions) {
  const S = { ...(state || {}) };
  if (!isObject(actions)) return S;
  const A = presentationActions(actions);
  if (A.cleanAll) for (const key of Object.keys(S)) delete S[key];
  // screen
  if (has(A, 'screen')) {
    const sc = A.screen;
    if (!has(sc, 'opacity') && !has(sc, 'blur')) {
      if (!hasOwn(sc, 'animations')) delete S.screen;
    } else {
      const next = {};
      const opacity = has(sc, 'opacity') ? sc.opacity : S.screen?.opacity;
      const blur = has(sc, 'blur') ? sc.blur : S.screen?.blur;
      if (opacity !== undefined) next.opacity = copy(opacity);
      if (blur !== undefined) next.blur = copy(blur);
      if (Object.keys(next).length) S.screen = next;
      else delete S.screen;
    }
  }
  reduceBackground(S, A);
  // sfx
  if (has(A, 'sfx') && Array.isArray(A.sfx.items) && A.sfx.items.length) S.sfx = A.sfx;
  else delete S.sfx;
  // bgm
  if (has(A, 'bgm')) {
    if (!A.bgm.resourceId) S.bgm = undefined;
    else S.bgm = { ...A.bgm, loop: A.bgm.loop === undefined || !!A.bgm.loop };
  }
  // visual
  if (has(A, 'visual')) {
    const items = mergeItems(A.visual.items, S.visual?.items, visualValid);
    if (items.length) S.visual = { items };
    else delete S.visual;
  } else if (S.visual?.items) S.visual = { ...S.visual, items: quietItems(S.visual.items) };
  reduceDialogue(S, A);
  // character
  if (has(A, 'character')) {
    const items = mergeItems(A.character.items, S.character?.items, characterValid);
    if (items.length) S.character = { items };
    else delete S.character;
  } else if (S.character?.items) S.character = { ...S.character, items: quietItems(S.character.items) };
  if (A.animation) S.animation = A.animation;
  else delete S.animation;
  reduceShown(S, A, 'layout');
  reduceShown(S, A, 'choice', { mergeAnimations: true });
  reduceShown(S, A, 'form', { mergeAnimations: true, deep: true });
  if (has(A, 'control')) {
    if (!A.control.resourceId) delete S.control;
    else S.control = A.control;
  }
  if (A.voice) S.voice = A.voice;
  else delete S.voice;
  return cleanUndefined(S);
}

export function fold(actionsList, start = {}) {
  let S = { ...(start || {}) };
  for (const A of actionsList) S = foldStep(S, A);
  return S;
}

// ------------------------------------------------------------ previous state

function stripAnimations(obj) {
  if (!isObject(obj)) return obj;
  const { animations, ...rest } = obj;
  void animations;
  return rest;
}

export function stripState(state) {
  if (!state) return state;
  const S = { ...state };
  if (S.background) {
    const bg = isPersistentAnimations(S.background.animations) ? { ...S.background } : stripAnimations(S.background);
    if (!has(bg, 'resourceId') && !has(bg, 'colorId')) delete S.background;
    else S.background = bg;
  }
  for (const key of ['layout', 'choice', 'form', 'screen']) {
    if (!S[key]) continue;
    const v = stripAnimations(S[key]);
    if (Object.keys(v).length) S[key] = v;
    else delete S[key];
  }
  if (S.dialogue) {
    const d = { ...S.dialogue };
    if (d.ui) {
      const ui = stripAnimations(d.ui);
      if (Object.keys(ui).length) d.ui = ui;
      else delete d.ui;
    }
    if (d.character) {
      const c = { ...d.character };
      if (c.sprite) {
        const sp = stripAnimations(c.sprite);
        if (Object.keys(sp).length) c.sprite = sp;
        else delete c.sprite;
      }
      if (Object.keys(c).length) d.character = c;
      else delete d.character;
    }
    if (Object.keys(d).length) S.dialogue = d;
    else delete S.dialogue;
  }
  const items = (key, valid) => {
    if (!S[key]) return;
    const list = (S[key].items || []).map(stripAnimations).filter(valid);
    if (list.length) S[key] = { ...S[key], items: list };
    else delete S[key];
  };
  items('visual', (i) => !!i.resourceId || !!i.transformId);
  items('character', characterValid);
  return S;
}

// ------------------------------------------------------------ change map

const entry = (changeType, data) => ({ changeType, data });

function compare(P, C, { noDelete = false } = {}) {
  const hp = P !== undefined && P !== null;
  const hc = C !== undefined && C !== null;
  if (hc && !hp) return entry('add', C);
  if (hp && !hc) return noDelete ? null : entry('delete', P);
  if (hp && hc && jsonText(P) !== jsonText(C)) return entry('update', C);
  return null;
}

function backgroundParts(bg) {
  if (!bg) return {};
  const out = {};
  if (has(bg, 'resourceId')) {
    out.resource = { resourceId: bg.resourceId };
    if (bg.transformId !== undefined) out.resource.transformId = bg.transformId;
    if (bg.loop !== undefined) out.resource.loop = bg.loop;
  }
  if (has(bg, 'colorId')) out.color = { colorId: bg.colorId };
  return out;
}

const dialogueLook = (d) => {
  if (!d) return undefined;
  const sprite = isObject(d.character?.sprite) && Object.keys(d.character.sprite).length ? d.character.sprite : undefined;
  return { ui: d.ui, sprite };
};

export function changeMap(P, C) {
  P = P || {};
  C = C || {};
  const out = {};
  const pb = backgroundParts(P.background);
  const cb = backgroundParts(C.background);
  const bg = {};
  for (const part of ['resource', 'color']) {
    const change = compare(pb[part], cb[part]);
    if (change) bg[part] = change;
  }
  if (Object.keys(bg).length) out.background = bg;
  for (const key of ['screen', 'bgm', 'voice']) {
    const change = compare(P[key], C[key], { noDelete: key === 'voice' });
    if (change) out[key] = change;
  }
  if (P.dialogue || C.dialogue) {
    if (jsonText(dialogueLook(P.dialogue)) !== jsonText(dialogueLook(C.dialogue))) {
      const change = compare(P.dialogue, C.dialogue);
      if (change) out.dialogue = change;
    }
  }
  for (const key of ['choice', 'form', 'layout', 'animation', 'control', 'character', 'visual', 'sfx']) {
    const change = compare(P[key], C[key], { noDelete: key === 'sfx' });
    if (change) out[key] = change;
  }
  return out;
}

// ------------------------------------------------------------ section queries

export function findSection(projectData, sectionId) {
  const scenes = projectData?.story?.scenes || {};
  for (const [sceneId, scene] of Object.entries(scenes)) {
    const section = scene?.sections?.[sectionId];
    if (section && hasOwn(scene.sections, sectionId)) return { sceneId, section };
  }
  return null;
}

export const linesOf = (section) => (Array.isArray(section?.lines) ? section.lines : []);

// Per section of one project data object (the store never changes one in
// place, so a new object means new data): the lines, where each line id
// first appears, and lazily, up to the furthest line asked for, the folded
// state, the visible choice and the dialogue history after every line. A
// step reads these by position, so its cost does not grow with how far into
// the section it is. Results are shared: callers must not change them.
//
// A section of new project data starts from the index held for the same
// section before: its results for the lines before the first one that is not
// the same deep frozen line stand (they depend on those lines alone, and the
// history also on the names it looked up among the characters, so it is taken
// only while the new data gives each of them the same name). After an edit only the lines from the edited
// one to the one asked for are folded; an edit after that line, or none, folds
// nothing. The last few indexes of a few sections are held (another reader of
// other data of the same section must not make the editor's go), the newest kept.
const sectionCache = new WeakMap();
const heldIndexes = new Map();
const HELD_SECTIONS = 8;
const HELD_PER_SECTION = 3;

function holdIndex(index) {
  const held = heldIndexes.get(index.sectionId) ?? [];
  if (held[0] === index) return;
  heldIndexes.delete(index.sectionId);
  heldIndexes.set(index.sectionId, [index, ...held.filter((other) => other !== index)].slice(0, HELD_PER_SECTION));
  for (const sectionId of heldIndexes.keys()) {
    if (heldIndexes.size <= HELD_SECTIONS) break;
    heldIndexes.delete(sectionId);
  }
}

const charactersOf = (projectData) => projectData?.resources?.characters;

// How many leading lines two line lists share as the same deep frozen objects.
function sharedLeadingLines(before, lines) {
  const end = Math.min(before.length, lines.length);
  let i = 0;
  while (i < end && before[i] === lines[i] && isDeepFrozen(lines[i])) i += 1;
  return i;
}

function startFrom(index, candidates) {
  let held = null;
  let shared = 0;
  for (const other of candidates ?? []) {
    const count = other.key === index.key ? 0 : sharedLeadingLines(other.lines, index.lines);
    if (count > shared) [held, shared] = [other, count];
  }
  if (!held) return;
  index.states = held.states.slice(0, shared);
  index.shown = held.shown.slice(0, shared);
  const characters = charactersOf(index.key);
  for (const [characterId, name] of held.history.names) if ((characters?.[characterId]?.name ?? '') !== name) return;
  const counts = held.history.counts.slice(0, shared);
  const newest = held.history.newest.slice(0, shared);
  const finals = held.history.finals.slice(0, counts.length ? counts[counts.length - 1] : 0);
  // the newest entry as it stood after the last shared line; a later append changed it
  if (finals.length) finals[finals.length - 1] = newest[newest.length - 1];
  index.history = { finals, counts, newest, names: new Map(held.history.names) };
}

function sectionIndex(projectData, sectionId) {
  const key = isDraft(projectData) ? original(projectData) : projectData;
  if (!key || typeof key !== 'object') return null;
  let perSection = sectionCache.get(key);
  if (!perSection) { perSection = new Map(); sectionCache.set(key, perSection); }
  let index = perSection.get(sectionId);
  if (index === undefined) {
    const lines = linesOf(findSection(key, sectionId)?.section);
    const positions = new Map();
    lines.forEach((line, i) => {
      const id = line?.id;
      if (!positions.has(id)) positions.set(id, i);
    });
    index = { key, sectionId, lines, positions, states: [], shown: [], history: { finals: [], counts: [], newest: [], names: new Map() } };
    startFrom(index, heldIndexes.get(sectionId));
    perSection.set(sectionId, index);
  }
  holdIndex(index);
  return index;
}

/** Position of `lineId` among the lines of section `sectionId` (first match), or -1. */
export function linePosition(projectData, sectionId, lineId) {
  const index = sectionIndex(projectData, sectionId);
  const at = index?.positions.get(lineId);
  return at === undefined ? -1 : at;
}

function pointerIndex(projectData, pointer) {
  return pointer ? linePosition(projectData, pointer.sectionId, pointer?.lineId) : -1;
}

/** Lines of the pointer's section from the first through the pointer's line. */
export function linesThrough(projectData, pointer) {
  const found = pointer ? findSection(projectData, pointer.sectionId) : null;
  const lines = linesOf(found?.section);
  const index = pointerIndex(projectData, pointer);
  return index === -1 ? [] : lines.slice(0, index + 1);
}

/** The pointer's line as stored in `projectData`, or undefined. */
export function lineAt(projectData, pointer) {
  const index = pointerIndex(projectData, pointer);
  if (index === -1) return undefined;
  return linesOf(findSection(projectData, pointer.sectionId)?.section)[index];
}

const actionsMemo = new WeakMap();

export function actionsOf(line) {
  if (!isDeepFrozen(line) || line === null || typeof line !== 'object') return presentationActions(line?.actions);
  if (!actionsMemo.has(line)) actionsMemo.set(line, presentationActions(line.actions));
  return actionsMemo.get(line);
}

// The folds of a deep frozen line, kept across project data objects by the
// state they started from: after an edit only the edited line folds anew, and
// a result equal in value to the last one keeps its identity, so the lines
// after it are found again. Each value is {from, ...results}.
const prefixMemo = new WeakMap();
const changeMemo = new WeakMap();

function memoFold(memo, line, from, fold, same) {
  const frozen = isDeepFrozen(line);
  const known = frozen ? memo.get(line) : undefined;
  if (known && known.from === from) return known;
  const made = { from, ...fold() };
  const kept = known && same(known, made) ? { ...known, from } : made;
  if (frozen) memo.set(line, kept);
  return kept;
}

// The folded states through line `through` (at least).
function prefixStates(index, through) {
  const { states, lines } = index;
  let S = states.length ? states[states.length - 1] : {};
  for (let i = states.length; i <= through && i < lines.length; i += 1) {
    const line = lines[i];
    const from = S;
    S = memoFold(prefixMemo, line, from, () => ({ state: foldStep(from, actionsOf(line)) }), (a, b) => sameData(a.state, b.state)).state;
    states.push(S);
  }
  return states;
}

// The choice shown after each line through `through` (at least).
function shownChoices(index, through) {
  const { shown: shownAt, lines } = index;
  let shown = shownAt.length ? shownAt[shownAt.length - 1] : null;
  for (let i = shownAt.length; i <= through && i < lines.length; i += 1) {
    const A = actionsOf(lines[i]);
    if (A.cleanAll || !has(A, 'choice')) shown = null;
    else if (A.choice.resourceId) shown = A.choice.resourceId;
    else if (!A.choice.animations) shown = null;
    shownAt.push(shown);
  }
  return shownAt;
}

/** Resource id of the choice shown after the pointer's line, or null. */
export function shownChoiceThrough(projectData, pointer) {
  const at = pointerIndex(projectData, pointer);
  return at === -1 ? null : shownChoices(sectionIndex(projectData, pointer.sectionId), at)[at];
}

export function presentationThrough(projectData, pointer) {
  const index = pointerIndex(projectData, pointer);
  return index === -1 ? {} : prefixStates(sectionIndex(projectData, pointer.sectionId), index)[index];
}

export function previousPresentation(projectData, pointer) {
  const index = pointerIndex(projectData, pointer);
  if (index <= 0) return null;
  return stripState(prefixStates(sectionIndex(projectData, pointer.sectionId), index - 1)[index - 1]);
}

export function presentationChanges(projectData, pointer) {
  const index = pointerIndex(projectData, pointer);
  const P = previousPresentation(projectData, pointer) || {};
  const C = index !== -1 ? foldStep(P, actionsOf(lineAt(projectData, pointer))) : P;
  return changeMap(P, C);
}

export function sectionLineChanges(projectData, { sectionId, includePresentationState = false } = {}) {
  const found = findSection(projectData, sectionId);
  if (!found) return { lines: [] };
  let P = {};
  const lines = [];
  for (const line of linesOf(found.section)) {
    const from = P;
    const step = memoFold(changeMemo, line, from, () => {
      const C = foldStep(from, actionsOf(line));
      return { C, changes: changeMap(from, C), next: stripState(C) };
    }, (a, b) => sameData(a.C, b.C) && sameData(a.changes, b.changes) && sameData(a.next, b.next));
    const record = { id: line.id, changes: step.changes };
    if (includePresentationState) record.presentationState = step.C;
    lines.push(record);
    P = step.next;
  }
  return { lines };
}

const joinText = (content) => (Array.isArray(content) ? content.map((s) => (typeof s?.text === 'string' ? s.text : '')).join('') : '');

// A deep frozen line's history fields, kept while the state after it and the speaker's name are the same.
const historyMemo = new WeakMap();

function historyFields(line, state, name, make) {
  const frozen = isDeepFrozen(line);
  const known = frozen ? historyMemo.get(line) : undefined;
  if (known && known.state === state && known.name === name) return known.fields;
  const fields = make();
  if (frozen) historyMemo.set(line, { state, name, fields });
  return fields;
}

// Only the newest history entry changes when a line appends to it, so the
// history after line i is the final form of every earlier entry followed by
// the newest entry as it stood after line i.
function historyOf(index, through) {
  const { finals, counts, newest, names } = index.history;
  const projectData = index.key;
  const states = prefixStates(index, through);
  for (let i = counts.length; i <= through && i < index.lines.length; i += 1) {
    const line = index.lines[i];
    const A = actionsOf(line);
    const R = states[i];
    if (has(A, 'dialogue')) {
      const d = R.dialogue || {};
      const characterId = d.characterId;
      let name = d.character?.name;
      if (name === undefined) {
        name = charactersOf(projectData)?.[characterId]?.name ?? '';
        names.set(characterId, name);
      }
      const appending = A.dialogue.append === true;
      const fields = historyFields(line, R, name, () => {
        const content = appending ? d.content : A.dialogue.content;
        return { content: copy(content), text: joinText(content), characterId, character: { ...copy(d.character || {}), name }, characterName: name };
      });
      if (appending && finals.length) {
        finals[finals.length - 1] = { ...finals[finals.length - 1], ...fields };
      } else {
        finals.push({ sectionId: index.sectionId, lineId: line.id, content: fields.content, text: fields.text, characterId, character: fields.character, characterName: name });
      }
    }
    counts.push(finals.length);
    newest.push(finals.length ? finals[finals.length - 1] : undefined);
  }
  return index.history;
}

/** The dialogue history through the pointer's line; entries are shared, callers must not change them. */
export function sharedDialogueHistory(projectData, pointer) {
  const at = pointerIndex(projectData, pointer);
  if (at === -1) return [];
  const { finals, counts, newest } = historyOf(sectionIndex(projectData, pointer.sectionId), at);
  const count = counts[at];
  if (count === 0) return [];
  const out = finals.slice(0, count);
  out[count - 1] = newest[at];
  return out;
}

export function dialogueHistory(projectData, pointer) {
  return sharedDialogueHistory(projectData, pointer).map(copy);
}
