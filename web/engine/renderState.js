// Render state builders: turn the system state into one render state for
// the scene renderer (story container with its content in drawing order,
// overlays and the confirm dialog above it, animation instances, sound
// entries and keyboard bindings). Rebuilt from scratch on every render.
import { copy, has, hasOwn, isObject, warn } from './util.js';
import { activeContext, selectRuntime } from './runtime.js';
import { createVariableReader } from './variables.js';
import { actionsOf, findSection, lineAt, linePosition, presentationThrough, previousPresentation, sharedDialogueHistory } from './presentation.js';
import { publicForm, readPointer, selectActiveForm, visibleChoiceId } from './interaction.js';
import { saveSlotPage } from './store.js';
import { animationInstances, animationKey, isPersistent } from './animations.js';
import { expandLoops, renderLayoutTemplate, runLayoutPipeline, resolveLayoutElementResources, adjustTextRevealing, colorText } from './layoutPipeline.js';

export const VISUAL_LAYERS = Object.freeze({
  VISUAL_BEHIND_BACKGROUND: 10, BACKGROUND: 20, VISUAL_BEHIND_CHARACTER: 30, CHARACTER: 40,
  VISUAL_BEHIND_DIALOGUE: 50, DIALOGUE: 60, VISUAL_BEHIND_CHOICE: 70, CHOICE: 80, VISUAL_FOREGROUND: 90,
});
const ITEM_LAYERS = [10, 30, 50, 70, 90];

// ------------------------------------------------------------ context

export function buildRenderContext(state, options = {}) {
  const pointer = readPointer(state);
  const pd = state.projectData;
  const runtime = selectRuntime(state);
  const pending = state.global.pendingScreenTransition;
  let previous = previousPresentation(pd, pointer);
  if (pending && previous === null) previous = {};
  const atLine = pointer ? linePosition(pd, pointer.sectionId, pointer.lineId) !== -1 : false;
  let currentLineActions = atLine ? { ...actionsOf(lineAt(pd, pointer)) } : {};
  if (pending) currentLineActions = { ...currentLineActions, screen: pending };
  const rollback = activeContext(state)?.rollback;
  const atNewest = !rollback || !Array.isArray(rollback.timeline) || rollback.currentIndex >= rollback.timeline.length - 1;
  const timelineHasPrev = !!(rollback && Array.isArray(rollback.timeline) && rollback.timeline[rollback.currentIndex - 1]);
  const form = selectActiveForm(state);
  return {
    presentationState: presentationThrough(pd, pointer),
    previousPresentationState: previous,
    currentLineActions,
    resources: pd.resources || {},
    currentSceneId: pointer ? findSection(pd, pointer.sectionId)?.sceneId : undefined,
    screen: pd.screen || {},
    dialogueUIHidden: runtime.dialogueUIHidden,
    autoMode: runtime.autoMode,
    skipMode: runtime.skipMode,
    isLineCompleted: runtime.isLineCompleted,
    isChoiceVisible: visibleChoiceId(state) !== null,
    isFormVisible: form !== null,
    canRollback: timelineHasPrev,
    skipOnlyViewedLines: !runtime.skipUnseenText,
    skipTransitionsAndAnimations: runtime.skipTransitionsAndAnimations || !atNewest,
    overlayStack: state.global.overlayStack || [],
    confirmDialog: state.global.confirmDialog,
    form,
    dialogueHistory: sharedDialogueHistory(pd, pointer),
    saveSlots: saveSlotPage(state).saveSlots,
    variables: createVariableReader(state).getView(),
    runtime,
    activePersistentAnimations: options.activePersistentAnimations || [],
    restoredPersistentAnimations: options.restoredPersistentAnimations || [],
  };
}

// ------------------------------------------------------------ template data

function resolveCharacter(ctx, characterId, explicit, characterName) {
  const resource = characterId ? ctx.resources.characters?.[characterId] : undefined;
  const e = isObject(explicit) ? explicit : {};
  const name = e.name !== undefined ? e.name : characterName !== undefined ? characterName : resource?.name ?? '';
  return { ...(isObject(resource) ? resource : {}), ...e, name };
}

const textOf = (value) => (typeof value === 'string' ? value : ['number', 'boolean', 'bigint'].includes(typeof value) ? String(value) : '');

function renderSegments(content, path, variables) {
  if (!Array.isArray(content) || !content.every(isObject)) throw new Error(`${path} must be an array of objects`);
  return content.map((segment) => {
    if (typeof segment.text !== 'string' || (!segment.text.includes('${') && !segment.text.includes('#{'))) return { ...segment };
    try {
      const text = renderLayoutTemplate(segment.text, { variables });
      // a text that is one placeholder renders to the value itself (a number, say)
      return { ...segment, text: textOf(text) };
    } catch {
      // a text that is no valid template is shown as written, not a stopped story
      return { ...segment };
    }
  });
}

function dialogueView(ctx, { forBox = false } = {}) {
  const d = ctx.presentationState.dialogue;
  if (!d) return null;
  const hasContent = Array.isArray(d.content) ? true : d.content !== undefined && d.content !== null;
  if (!forBox && d.mode === 'adv' && !hasContent) return null;
  const view = {};
  if (hasOwn(d, 'characterId')) view.characterId = d.characterId;
  if (hasOwn(d, 'persistCharacter')) view.persistCharacter = d.persistCharacter;
  view.character = resolveCharacter(ctx, d.characterId, d.character);
  const content = hasContent ? renderSegments(d.content, 'dialogue.content', ctx.variables) : [{ text: '' }];
  view.content = content;
  view.initialRevealedCharacters = 0;
  if (hasContent && d.initialRevealedContent !== undefined) {
    view.initialRevealedCharacters = renderSegments(d.initialRevealedContent, 'dialogue.initialRevealedContent', ctx.variables)
      .reduce((n, s) => n + (typeof s.text === 'string' ? s.text.length : 0), 0);
  }
  if (d.mode !== undefined) view.mode = d.mode;
  if (d.ui !== undefined) view.ui = d.ui;
  view.lines = (Array.isArray(d.lines) ? d.lines : []).map((line, k) => {
    const character = resolveCharacter(ctx, line.characterId, line.character);
    return { ...line, content: renderSegments(line.content, `dialogue.lines[${k}].content`, ctx.variables), character, characterName: character.name };
  });
  return view;
}

function historyEntries(ctx) {
  return ctx.dialogueHistory.map((entry) => {
    const character = resolveCharacter(ctx, entry.characterId, entry.character);
    const text = typeof entry.text === 'string' ? entry.text
      : Array.isArray(entry.content) ? entry.content.map((s) => (typeof s?.text === 'string' ? s.text : '')).join('') : '';
    return { ...entry, content: copy(entry.content), character, text, characterName: character.name };
  });
}

export function layoutTemplateData(ctx, extra = {}, { forBox = false, history = false } = {}) {
  const data = {
    variables: ctx.variables,
    runtime: ctx.runtime,
    saveSlots: ctx.saveSlots || [],
    isChoiceVisible: ctx.isChoiceVisible,
    isFormVisible: ctx.isFormVisible,
    canRollback: ctx.canRollback,
    form: publicForm(ctx.form),
    historyDialogue: history ? historyEntries(ctx) : [],
    characters: ctx.resources.characters || {},
  };
  const view = dialogueView(ctx, { forBox });
  if (view) {
    data.dialogue = view;
    data.dialogueLines = view.lines;
  }
  return { ...data, ...extra };
}

const reading = (ctx) => ({ isLineCompleted: ctx.isLineCompleted, skipMode: ctx.skipMode, skipTransitionsAndAnimations: ctx.skipTransitionsAndAnimations });

// ------------------------------------------------------------ helpers

function positionFields(item, transform, base = {}) {
  const out = { ...base };
  for (const k of ['x', 'y', 'anchorX', 'anchorY', 'rotation', 'scaleX', 'scaleY']) {
    if (has(item, k)) out[k] = item[k];
    else if (has(transform, k)) out[k] = transform[k];
  }
  for (const k of ['originX', 'originY']) {
    if (has(item, k)) out[k] = item[k];
    else if (has(transform, k)) out[k] = transform[k];
  }
  return out;
}

function look(item, out) {
  if (typeof item?.opacity === 'number') out.alpha = item.opacity;
  if (isObject(item?.blur)) out.blur = copy(item.blur);
  return out;
}

function include(rs, ctx, instances, { authored = true } = {}) {
  if (!instances.length || ctx.skipTransitionsAndAnimations) return;
  const keys = (list) => new Set(list.map(animationKey));
  const active = keys(ctx.activePersistentAnimations);
  const restored = keys(ctx.restoredPersistentAnimations);
  const matches = (set) => instances.some((i) => isPersistent(i.playback) && set.has(animationKey(i)));
  const ok = (authored && !ctx.isLineCompleted) || matches(active) || (!authored && matches(restored));
  if (ok) rs.animations.push(...instances);
}

const kindOf = (resources, id) => {
  if (!id) return null;
  if (resources.images?.[id]) return 'image';
  if (resources.videos?.[id]) return 'video';
  if (resources.layouts?.[id]) return 'layout';
  if (resources.spritesheets?.[id]) return 'spritesheet';
  return null;
};

const screenSize = (ctx) => ({ width: ctx.screen.width ?? 1920, height: ctx.screen.height ?? 1080 });

function transitionsOf(rs, layout, { prefix, target, pathBase }) {
  (Array.isArray(layout.transitions) ? layout.transitions : []).forEach((t, k) => {
    const path = `${pathBase}.transitions[${k}]`;
    if (typeof t?.type === 'string' && t.type !== 'update' && t.type !== 'transition') {
      throw new Error(`[${path}] Animation "${t.id ?? k}" has unsupported type "${t.type}". Use "update" or "transition".`);
    }
    rs.animations.push({ ...copy(t), id: t?.id ?? `${prefix}-transition-${k}`, targetId: t?.targetId ?? target });
  });
}

// ------------------------------------------------------------ builders

function buildControl(rs, story, ctx) {
  const control = ctx.presentationState.control;
  const resource = control?.resourceId ? ctx.resources.controls?.[control.resourceId] : undefined;
  if (!isObject(resource)) return;
  const payloadOf = (binding) => (isObject(binding?.payload) ? copy(binding.payload) : isObject(binding?.actions) ? { actions: copy(binding.actions) } : {});
  const keyboard = {};
  for (const [key, entry] of Object.entries(isObject(resource.keyboard) ? resource.keyboard : {})) {
    if (isObject(entry?.keydown)) {
      keyboard[key] = { keydown: { payload: payloadOf(entry.keydown) } };
      if (isObject(entry.keyup)) keyboard[key].keyup = { payload: payloadOf(entry.keyup) };
    } else keyboard[key] = { keydown: { payload: payloadOf(entry) } };
  }
  for (const [key, entry] of Object.entries(isObject(resource.keyup) ? resource.keyup : {})) {
    keyboard[key] = { ...(keyboard[key] || {}), keyup: { payload: payloadOf(entry) } };
  }
  if (Object.keys(keyboard).length) rs.global.keyboard = keyboard;
  if (Array.isArray(resource.elements) && resource.elements.length) {
    const el = { id: `control-${control.resourceId}`, type: 'container', x: 0, y: 0, children: copy(resource.elements) };
    story.children.push(runLayoutPipeline(el, layoutTemplateData(ctx), reading(ctx), ctx.resources));
  }
}

function buildBackground(rs, story, ctx) {
  const bg = ctx.presentationState.background;
  if (!bg) return;
  const P = ctx.previousPresentationState?.background;
  const { resources } = ctx;
  let transform;
  if (bg.transformId) {
    transform = resources.transforms?.[bg.transformId];
    if (!transform) throw new Error(`Transform "${bg.transformId}" not found for background`);
  }
  const resourceId = bg.resourceId ?? (bg.animations ? P?.resourceId : undefined);
  const colorId = bg.colorId ?? (bg.animations ? P?.colorId : undefined);
  const kind = kindOf(resources, resourceId);
  const shown = kind === 'image' || kind === 'video' || kind === 'layout';
  const { width, height } = screenSize(ctx);
  if (colorId || shown) {
    const fill = colorId
      ? colorText(resources.colors?.[colorId]?.hex, 1, `Color "${colorId}"`)
      : colorText(ctx.screen.backgroundColor ?? '#000000', 1, 'Screen background color');
    const rect = { id: 'bg-cg-background-color', type: 'rect', x: 0, y: 0, width, height, fill };
    if (!shown && typeof bg.opacity === 'number') rect.alpha = bg.opacity;
    story.children.push(rect);
  }
  if (kind === 'image' || kind === 'video') {
    const r = kind === 'image' ? resources.images[resourceId] : resources.videos[resourceId];
    const el = {
      id: kind === 'image' ? 'bg-cg-background-sprite' : 'bg-cg-background-video',
      type: kind === 'image' ? 'sprite' : 'video',
      src: r.fileId, width: r.width, height: r.height,
      alpha: typeof bg.opacity === 'number' ? bg.opacity : 1,
      ...positionFields({}, transform, { x: width / 2, y: height / 2, anchorX: 0.5, anchorY: 0.5, rotation: 0, scaleX: 1, scaleY: 1 }),
    };
    if (isObject(bg.blur)) el.blur = copy(bg.blur);
    if (kind === 'video') { el.loop = bg.loop ?? false; el.volume = r.volume ?? 50; }
    story.children.push(el);
  } else if (kind === 'layout') {
    const layout = resources.layouts[resourceId];
    let el = { id: 'bg-cg-background-container', type: 'container', children: copy(layout.elements || []) };
    look(bg, el);
    if (transform) el = { ...el, ...positionFields({}, transform, { x: 0, y: 0, anchorX: 0, anchorY: 0, rotation: 0, scaleX: 1, scaleY: 1 }) };
    story.children.push(runLayoutPipeline(el, layoutTemplateData(ctx), reading(ctx), resources));
  }
  const side = (rid, cid) => {
    const k = kindOf(resources, rid);
    if (rid) {
      const target = k === 'image' ? 'bg-cg-background-sprite' : k === 'video' ? 'bg-cg-background-video' : k === 'layout' ? 'bg-cg-background-container' : (cid ? null : `bg-cg-${rid}`);
      if (target) return { resource: rid, target };
    }
    return cid ? { resource: 'bg-cg-background-color', target: 'bg-cg-background-color' } : { resource: null, target: null };
  };
  const prev = side(P?.resourceId, P?.colorId);
  const cur = side(resourceId, colorId);
  const instances = animationInstances({
    animations: bg.animations, prevResource: prev.resource, curResource: cur.resource,
    prevTarget: prev.target, curTarget: cur.target, path: 'background.animations', prefix: 'bg-cg', resources,
  });
  include(rs, ctx, instances, { authored: hasOwn(ctx.currentLineActions.background, 'animations') });
}

function visualLayerOf(item, previousItems) {
  if (item.layer !== undefined) return item.layer;
  if (!item.resourceId) {
    const before = previousItems.find((p) => p.id === item.id);
    if (before?.layer !== undefined) return before.layer;
  }
  return 50;
}

function buildVisuals(rs, story, ctx, layer) {
  const items = ctx.presentationState.visual?.items || [];
  const previousItems = ctx.previousPresentationState?.visual?.items || [];
  const { resources } = ctx;
  for (const item of items) {
    const itemLayer = visualLayerOf(item, previousItems);
    if (!ITEM_LAYERS.includes(itemLayer)) throw new Error(`Visual item "${item.id}" layer must be one of: 10, 30, 50, 70, 90.`);
    if (itemLayer !== layer) continue;
    const id = `visual-${item.id}`;
    const kind = kindOf(resources, item.resourceId);
    const needTransform = () => {
      if (!item.transformId) throw new Error(`Visual item "${item.id}" requires transformId`);
      const t = resources.transforms?.[item.transformId];
      if (!t) throw new Error(`Transform "${item.transformId}" not found for visual item "${item.id}"`);
      return t;
    };
    if (kind === 'spritesheet') {
      const transform = needTransform();
      const sheet = resources.spritesheets[item.resourceId];
      if (item.animationName) {
        const clip = sheet.animations?.[item.animationName];
        if (!clip) throw new Error(`Animation '${item.animationName}' not found in spritesheet resource '${item.resourceId}'`);
        const el = {
          id, type: 'spritesheet-animation', ...positionFields(item, transform),
          width: item.width ?? sheet.width, height: item.height ?? sheet.height,
          alpha: typeof item.opacity === 'number' ? item.opacity : item.alpha ?? 1,
          src: sheet.fileId, atlas: sheet.jsonData,
          playback: { frames: copy(clip.frames), animationSpeed: item.animationSpeed ?? clip.animationSpeed ?? 0.5, loop: item.loop ?? clip.loop ?? true },
        };
        if (isObject(item.blur)) el.blur = copy(item.blur);
        story.children.push(el);
      }
    } else if (kind === 'image' || kind === 'video') {
      const transform = needTransform();
      const r = kind === 'image' ? resources.images[item.resourceId] : resources.videos[item.resourceId];
      const el = look(item, { id, type: kind === 'image' ? 'sprite' : 'video', src: r.fileId, width: r.width, height: r.height, ...positionFields(item, transform) });
      if (kind === 'video') { el.loop = r.loop ?? false; el.volume = r.volume ?? 50; }
      story.children.push(el);
    } else if (kind === 'layout') {
      const transform = needTransform();
      const el = look(item, { id, type: 'container', children: copy(resources.layouts[item.resourceId].elements || []), ...positionFields(item, transform) });
      story.children.push(runLayoutPipeline(el, layoutTemplateData(ctx), reading(ctx), resources));
    }
    const before = previousItems.find((p) => p.id === item.id);
    include(rs, ctx, animationInstances({
      animations: item.animations, prevResource: before?.resourceId, curResource: item.resourceId,
      prevTarget: before?.resourceId ? id : null, curTarget: item.resourceId ? id : null,
      path: `visual.items[${item.id}].animations`, prefix: item.id, resources,
    }));
  }
}

function containerIds(items) {
  const counts = new Map();
  for (const item of items) counts.set(item.id, (counts.get(item.id) || 0) + 1);
  return items.map((item, i) => {
    const sprites = Array.isArray(item.sprites) ? item.sprites : [];
    if (counts.get(item.id) > 1 && sprites.length) return `character-container-${item.id}-${i}-${sprites.map((s) => s.resourceId).join('-')}`;
    return `character-container-${item.id}`;
  });
}

function spriteChildren(containerId, sprites, resources) {
  const out = [];
  for (const sprite of sprites) {
    const image = resources.images?.[sprite.resourceId];
    if (!image) { warn(`Image resource not found: ${sprite.resourceId}`); continue; }
    out.push({ type: 'sprite', id: `${containerId}-${sprite.id}`, src: image.fileId, width: image.width, height: image.height, x: 0, y: 0 });
  }
  return out;
}

function buildCharacters(rs, story, ctx) {
  const items = ctx.presentationState.character?.items || [];
  const previous = ctx.previousPresentationState?.character?.items || [];
  const ids = containerIds(items);
  const prevIds = containerIds(previous);
  const { resources } = ctx;
  items.forEach((item, i) => {
    const id = ids[i];
    const pi = previous.findIndex((p) => p.id === item.id);
    const hasSprites = Array.isArray(item.sprites) && item.sprites.length > 0;
    const instances = animationInstances({
      animations: item.animations, prevResource: pi !== -1 ? prevIds[pi] : null, curResource: hasSprites ? id : null,
      prevTarget: pi !== -1 ? prevIds[pi] : null, curTarget: hasSprites ? id : null,
      path: `character.items[${i}].animations`, prefix: 'character', resources,
    });
    if (item.animations && !hasSprites && !item.transformId) {
      const before = previous[pi];
      if (before && Array.isArray(before.sprites) && before.sprites.length) include(rs, ctx, instances);
      return;
    }
    if (!hasSprites || !item.transformId) { warn('Character item missing sprites or transformId:', item); return; }
    const transform = resources.transforms?.[item.transformId];
    if (!transform) { warn('Transform not found:', item.transformId); return; }
    story.children.push(look(item, { type: 'container', id, ...positionFields(item, transform), children: spriteChildren(id, item.sprites, resources) }));
    include(rs, ctx, instances);
  });
}

function buildDialogue(rs, story, ctx) {
  const d = ctx.presentationState.dialogue;
  if (!d || ctx.dialogueUIHidden) return;
  const { resources } = ctx;
  const layout = d.ui?.resourceId ? resources.layouts?.[d.ui.resourceId] : undefined;
  if (isObject(layout)) {
    const data = layoutTemplateData(ctx, {}, { forBox: true });
    const expanded = expandLoops({ elements: copy(layout.elements || []) }, data);
    const rendered = renderLayoutTemplate(expanded, data);
    const adjusted = resolveLayoutElementResources(adjustTextRevealing(rendered, reading(ctx)), { resources });
    story.children.push(...(adjusted.elements || []));
  }
  const sprite = d.character?.sprite;
  const prevSprite = ctx.previousPresentationState?.dialogue?.character?.sprite;
  const hasSprite = isObject(sprite) && sprite.transformId && Array.isArray(sprite.items) && sprite.items.length > 0;
  const prevHas = isObject(prevSprite) && prevSprite.transformId && Array.isArray(prevSprite.items) && prevSprite.items.length > 0;
  const spriteId = 'dialogue-character-sprite';
  if (hasSprite) {
    const transform = resources.transforms?.[sprite.transformId];
    if (!transform) warn('Transform not found:', sprite.transformId);
    else story.children.push({ type: 'container', id: spriteId, ...positionFields({}, transform), children: spriteChildren(spriteId, sprite.items, resources) });
  }
  if (sprite?.animations) {
    include(rs, ctx, animationInstances({
      animations: sprite.animations, prevResource: prevHas ? spriteId : null, curResource: hasSprite ? spriteId : null,
      prevTarget: prevHas ? spriteId : null, curTarget: hasSprite ? spriteId : null,
      path: 'dialogue.character.sprite.animations', prefix: spriteId, resources,
    }));
  }
  const prevUi = ctx.previousPresentationState?.dialogue?.ui?.resourceId;
  include(rs, ctx, animationInstances({
    animations: d.ui?.animations, prevResource: prevUi, curResource: d.ui?.resourceId,
    prevTarget: prevUi ? 'dialogue-container' : null, curTarget: d.ui?.resourceId ? 'dialogue-container' : null,
    path: 'dialogue.ui.animations', prefix: 'dialogue-ui', resources,
  }));
}

function markBypass(tree) {
  if (Array.isArray(tree)) return tree.map(markBypass);
  if (!isObject(tree)) return tree;
  const out = {};
  for (const [k, v] of Object.entries(tree)) out[k] = markBypass(v);
  if (isObject(out.click) && isObject(out.click.payload)) {
    const payload = { ...out.click.payload, bypassChoice: true };
    if (isObject(payload.actions) && hasOwn(payload.actions, 'nextLine')) {
      payload.actions = { ...payload.actions, nextLine: { ...(isObject(payload.actions.nextLine) ? payload.actions.nextLine : {}), bypassChoice: true } };
    }
    out.click = { ...out.click, payload };
  }
  return out;
}

function buildChoice(rs, story, ctx) {
  const choice = ctx.presentationState.choice;
  if (!choice) return;
  const layout = ctx.resources.layouts?.[choice.resourceId];
  if (isObject(layout) && Array.isArray(layout.elements)) {
    const data = layoutTemplateData(ctx, { choice: { items: choice.items || [] } });
    const tree = runLayoutPipeline({ elements: layout.elements }, data, reading(ctx), ctx.resources);
    story.children.push(...markBypass(tree.elements || []));
  }
  const prev = ctx.previousPresentationState?.choice?.resourceId;
  include(rs, ctx, animationInstances({
    animations: choice.animations, prevResource: prev, curResource: choice.resourceId,
    prevTarget: prev ? 'choice-container' : null, curTarget: choice.resourceId ? 'choice-container' : null,
    path: 'choice.animations', prefix: 'choice', resources: ctx.resources,
  }));
}

const FORM_EVENTS = ['click', 'change', 'submit', 'focusEvent', 'blurEvent', 'selectionChange', 'compositionStart', 'compositionUpdate', 'compositionEnd'];

function bindInputs(tree, form) {
  if (Array.isArray(tree)) return tree.map((v) => bindInputs(v, form));
  if (!isObject(tree)) return tree;
  const out = {};
  for (const [k, v] of Object.entries(tree)) out[k] = bindInputs(v, form);
  if (out.type === 'input' && form.fields[out.field]) {
    const field = form.fields[out.field];
    out.value = field.value;
    if (out.placeholder === undefined) out.placeholder = field.placeholder;
    if (out.multiline === undefined) out.multiline = field.multiline;
    if (out.maxLength === undefined && field.maxLength !== undefined) out.maxLength = field.maxLength;
    const change = isObject(out.change) ? out.change : {};
    const changePayload = isObject(change.payload) ? change.payload : {};
    out.change = { ...change, payload: { ...changePayload, actions: { ...(isObject(changePayload.actions) ? changePayload.actions : {}), updateFormField: { formId: form.id, formKey: form.key, field: out.field, value: '_event.value', _interactionSource: 'form' } } } };
    const submit = isObject(out.submit) ? out.submit : {};
    const submitPayload = isObject(submit.payload) ? submit.payload : {};
    out.submit = { ...submit, payload: { ...submitPayload, actions: { ...(isObject(submitPayload.actions) ? submitPayload.actions : {}), ...copy(form.submitActions) } } };
  }
  return out;
}

function tagFormEvents(tree, form) {
  if (Array.isArray(tree)) return tree.map((v) => tagFormEvents(v, form));
  if (!isObject(tree)) return tree;
  const out = {};
  for (const [k, v] of Object.entries(tree)) out[k] = tagFormEvents(v, form);
  for (const key of FORM_EVENTS) {
    if (isObject(out[key]) && isObject(out[key].payload)) {
      out[key] = { ...out[key], payload: { ...out[key].payload, _interactionSource: 'form', _formId: form.id, _formKey: form.key } };
    }
  }
  return out;
}

function buildForm(rs, story, ctx) {
  const form = ctx.form;
  if (!form) return;
  const layout = ctx.resources.layouts?.[form.resourceId];
  if (!isObject(layout)) { warn(`Form layout not found: ${form.resourceId}`); return; }
  const view = publicForm(form);
  const data = layoutTemplateData(ctx, { form: view });
  const el = { id: 'form-container', type: 'container', x: 0, y: 0, children: copy(layout.elements || []) };
  const bound = bindInputs(renderLayoutTemplate(el, data), view);
  const resolved = resolveLayoutElementResources(adjustTextRevealing(bound, reading(ctx)), { resources: ctx.resources });
  story.children.push(tagFormEvents(resolved, view));
  const prev = ctx.previousPresentationState?.form?.resourceId;
  include(rs, ctx, animationInstances({
    animations: form.animations, prevResource: prev, curResource: form.resourceId,
    prevTarget: prev ? 'form-container' : null, curTarget: 'form-container',
    path: 'form.animations', prefix: 'form', resources: ctx.resources,
  }));
}

function buildLayout(rs, story, ctx) {
  const layoutState = ctx.presentationState.layout;
  const id = layoutState?.resourceId;
  const layout = id ? ctx.resources.layouts?.[id] : undefined;
  if (isObject(layout)) {
    if (!ctx.isLineCompleted && !ctx.skipTransitionsAndAnimations) {
      transitionsOf(rs, layout, { prefix: `layout-${id}`, target: `layout-${id}`, pathBase: 'layout' });
    }
    const el = { id: `layout-${id}`, type: 'container', x: 0, y: 0, children: copy(layout.elements || []) };
    story.children.push(runLayoutPipeline(el, layoutTemplateData(ctx), reading(ctx), ctx.resources));
  }
  if (layoutState) {
    const prev = ctx.previousPresentationState?.layout?.resourceId;
    include(rs, ctx, animationInstances({
      animations: layoutState.animations, prevResource: prev, curResource: id,
      prevTarget: prev ? `layout-${prev}` : null, curTarget: id ? `layout-${id}` : null,
      path: 'layout.animations', prefix: 'layout', resources: ctx.resources,
    }));
  }
}

function buildScreen(rs, story, ctx) {
  const screen = ctx.presentationState.screen;
  if (screen) {
    if (typeof screen.opacity === 'number') story.alpha = screen.opacity;
    if (screen.blur !== undefined) story.blur = copy(screen.blur);
  }
  const animations = ctx.currentLineActions.screen?.animations;
  if (animations) {
    const prev = ctx.previousPresentationState ? 'story' : null;
    include(rs, ctx, animationInstances({
      animations, prevResource: prev, curResource: 'story', prevTarget: prev, curTarget: 'story',
      path: 'screen.animations', prefix: 'screen', resources: ctx.resources,
    }));
  }
}

function buildSound(rs, ctx) {
  const { resources, runtime } = ctx;
  const effective = (volume, channel) => (runtime.muteAll ? 0 : (volume * (channel ?? 50)) / 100);
  const bgm = ctx.presentationState.bgm;
  const music = bgm?.resourceId ? resources.sounds?.[bgm.resourceId] : undefined;
  if (music) {
    rs.audio.push({
      id: 'bgm', type: 'sound', src: music.fileId, loop: bgm.loop ?? true,
      volume: effective(bgm.volume ?? music.volume ?? 100, runtime.musicVolume), startDelayMs: bgm.startDelayMs ?? null,
    });
  }
  (ctx.presentationState.sfx?.items || []).forEach((item, k) => {
    const sound = resources.sounds?.[item?.resourceId];
    if (!sound) return;
    rs.audio.push({
      id: `sfx:${k}:${item.resourceId}`, type: 'sound', src: sound.fileId, loop: item.loop ?? sound.loop ?? false,
      volume: effective(item.volume ?? sound.volume ?? 100, runtime.soundVolume), startDelayMs: item.startDelayMs ?? sound.startDelayMs ?? null,
    });
  });
  const voice = ctx.presentationState.voice;
  const v = voice?.resourceId ? resources.voices?.[ctx.currentSceneId]?.[voice.resourceId] : undefined;
  if (v) {
    rs.audio.push({
      id: `voice-${ctx.currentSceneId}-${voice.resourceId}`, type: 'sound', src: v.fileId,
      volume: runtime.muteAll ? 0 : v.volume ?? runtime.soundVolume ?? 50, loop: v.loop ?? false, startDelayMs: v.startDelayMs ?? null,
    });
  }
}

function overlayContainer(ctx, layout, id, data) {
  const { width, height } = screenSize(ctx);
  const blocker = { id: `${id}-blocker`, type: 'rect', fill: 'transparent', width, height, x: 0, y: 0, click: { payload: { actions: {} } } };
  const content = runLayoutPipeline({ elements: layout.elements || [] }, data, reading(ctx), ctx.resources);
  return { id, type: 'container', x: 0, y: 0, children: [blocker, ...(content.elements || [])] };
}

function buildOverlays(rs, ctx) {
  ctx.overlayStack.forEach((entry, i) => {
    const layout = ctx.resources.layouts?.[entry?.resourceId];
    if (!isObject(layout)) { warn(`Overlay layout not found: ${entry?.resourceId}`); return; }
    const id = `overlayStack-${i}`;
    if (!ctx.skipTransitionsAndAnimations) transitionsOf(rs, layout, { prefix: id, target: id, pathBase: `overlayStack[${i}]` });
    rs.elements.push(overlayContainer(ctx, layout, id, layoutTemplateData(ctx, {}, { history: true })));
  });
  const dialog = ctx.confirmDialog;
  if (dialog) {
    const layout = ctx.resources.layouts?.[dialog.resourceId];
    if (!isObject(layout)) { warn(`ConfirmDialog layout not found: ${dialog.resourceId}`); return; }
    if (!ctx.skipTransitionsAndAnimations) transitionsOf(rs, layout, { prefix: 'confirmDialog', target: 'confirmDialog', pathBase: 'confirmDialog' });
    rs.elements.push(overlayContainer(ctx, layout, 'confirmDialog', layoutTemplateData(ctx, { confirmDialog: dialog }, { history: true })));
  }
}

/** The whole render state (without its id) for a system state. */
export function buildRenderState(state, options = {}) {
  const ctx = buildRenderContext(state, options);
  const story = { id: 'story', type: 'container', x: 0, y: 0, children: [] };
  const rs = { elements: [story], animations: [], audio: [], global: {} };
  buildControl(rs, story, ctx);
  buildVisuals(rs, story, ctx, 10);
  buildBackground(rs, story, ctx);
  buildVisuals(rs, story, ctx, 30);
  buildCharacters(rs, story, ctx);
  buildVisuals(rs, story, ctx, 50);
  buildDialogue(rs, story, ctx);
  buildVisuals(rs, story, ctx, 70);
  buildChoice(rs, story, ctx);
  buildForm(rs, story, ctx);
  buildLayout(rs, story, ctx);
  buildVisuals(rs, story, ctx, 90);
  buildScreen(rs, story, ctx);
  buildSound(rs, ctx);
  buildOverlays(rs, ctx);
  return rs;
}
