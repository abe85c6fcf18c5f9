// The layout compiler: one stored element tree (editor elements, nested) in,
// renderer elements carrying the template vocabulary out.
//
// Bound element types become plain texts, sprites and containers holding
// placeholders that the engine fills at play time; repeating containers get
// `$each` and per-instance ids; visibility rules become `$when` and
// conditional overrides become "$if <condition>" blocks merged into the
// element when they hold; inline text-style overrides become derived text
// styles ("__layout:<layout>:<node>:<variant>") added to the working map.
//
// Draw order: version-2 trees store the topmost element first, so every level
// is reversed except the children of horizontal and vertical containers.
//
// Everything the compiler copies from the document that is not an authored
// template (ids, file ids, atlas data, particle modules) goes through
// templateText.js, and the conditions it writes itself are built only from
// targets and values that the condition grammar reads back as the same rule.
// Cost: one pass over the nodes; derived styles are memoised in the working
// map, fragments are expanded once per reference with a stack against cycles.
import { buildNestedTreeItems } from './treeDisplay.js';
import { generateId } from './ids.js';
import { CONTAINER_ELEMENT_TYPES } from './document.js';
import { cloneJson, defineOwn, isNonEmptyString, isPlainObject, itemsOf } from './plainValues.js';
import { normalizeLineActions } from './lineActions.js';
import { conditionValueText, hasQuotedSyntax, joinConditions, parseVariableTarget, parseVisibilityCondition, visibilityConditionToText, SAVE_DATA_AVAILABLE_TARGET, DIALOGUE_CHARACTER_TARGET } from './visibility.js';
import { isRuntimeConditionTarget } from './runtimeConditions.js';
import { findFirstTextStyleId } from './textStyleLookup.js';
import { resolveParticleTextures } from './particleTextures.js';
import { getClipFps } from './spritesheetClips.js';
import { sanitizeSliderVariableId } from './sliderDirection.js';
import { syncCollectionFileMetadata } from './fileMetadata.js';
import { conditionStringLiteral, conditionVariablePath, literal, literalCopy } from './templateText.js';
import { TEXT_ELEMENT_TYPES } from './elementCatalogue.js';

export const DEFAULT_TEXT_STYLE_VALUES = Object.freeze({ fontSize: 24, fontWeight: 'normal', fontStyle: 'normal', lineHeight: 1.2, breakWords: true });

const INSTANCE_SUFFIX = '-instance-${i}';
const FRAGMENT_SEPARATOR = '--';
const TEXT_TYPES = new Set(TEXT_ELEMENT_TYPES);
const CONTAINER_TYPES = new Set(CONTAINER_ELEMENT_TYPES.filter((t) => t !== 'folder'));

const BOUND_TEXT = {
  'text-ref-character-name': ['text', '${dialogue.character.name}'],
  'text-revealing-ref-dialogue-content': ['text-revealing', '${dialogue.content}'],
  'text-ref-choice-item-content': ['text', '${item.content}'],
  'text-ref-save-load-slot-date': ['text', '${formatDate(item.savedAt)}'],
  'text-ref-dialogue-line-character-name': ['text', '${line.characterName}'],
  'text-ref-dialogue-line-content': ['text', '${line.content[0].text}'],
  'text-ref-history-line-character-name': ['text', '${item.characterName}'],
  'text-ref-history-line-content': ['text', '${item.text}'],
};

const REPEATING = {
  'container-ref-choice-item': { each: 'item, i in choice.items', click: { payload: { actions: '${item.events.click.actions}' } } },
  'container-ref-save-load-slot': { each: 'item, i in saveSlots' },
  'container-ref-dialogue-line': { each: 'line, i in dialogue.lines' },
  'container-ref-history-line': { each: 'item, i in historyDialogue' },
};

const CONFIRM_CLICK = {
  'container-ref-confirm-dialog-ok': { payload: { actions: '${confirmDialog.confirmActions}' } },
  'container-ref-confirm-dialog-cancel': { payload: { actions: '${confirmDialog.cancelActions}' } },
};

const BINDING_KEYS = ['click', 'rightClick', 'scrollUp', 'scrollDown', 'hover'];

/** A table lookup that tolerates keys that are not texts. */
const ownKey = (table, key) => typeof key === 'string' && Object.hasOwn(table, key);

/** value when an integer ≥ 1, else 1. */
export function normalizeLayoutSchemaVersion(value) {
  return Number.isInteger(value) && value >= 1 ? value : 1;
}

/** True for schema versions that store the topmost element first. */
export function isReversedLayoutSchema(version) {
  return normalizeLayoutSchemaVersion(version) >= 2;
}

/** @param {unknown} layout */
export function isFragmentLayout(layout) {
  return isPlainObject(layout) && layout.isFragment === true;
}

function keepsStoredOrder(parentNode) {
  return isPlainObject(parentNode) && CONTAINER_TYPES.has(parentNode.type)
    && (parentNode.direction === 'horizontal' || parentNode.direction === 'vertical');
}

/**
 * Nested nodes in draw order (later entries draw above earlier ones).
 * @param {{nodes: object[], layoutSchemaVersion?: unknown, parentNode?: object}} options
 */
export function toDrawOrder({ nodes, layoutSchemaVersion, parentNode }) {
  if (!Array.isArray(nodes)) return [];
  if (!isReversedLayoutSchema(layoutSchemaVersion)) return nodes;
  const level = nodes.map((node) => (isPlainObject(node) && Array.isArray(node.children) && node.children.length > 0
    ? { ...node, children: toDrawOrder({ nodes: node.children, layoutSchemaVersion, parentNode: node }) }
    : node));
  return keepsStoredOrder(parentNode) ? level : level.reverse();
}

function parseDecimal(value) {
  if (typeof value !== 'number' && typeof value !== 'string') return undefined;
  const n = Number.parseFloat(value);
  return Number.isFinite(n) ? n : undefined;
}

function parseInteger(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? Math.trunc(value) : undefined;
  if (typeof value !== 'string') return undefined;
  const n = Number.parseInt(value, 10);
  return Number.isFinite(n) ? n : undefined;
}

/**
 * A text style item in the engine's form, or undefined without font or colour.
 * @param {object} textStyle
 */
export function toEngineTextStyle(textStyle) {
  if (!isPlainObject(textStyle) || !isNonEmptyString(textStyle.fontId) || !isNonEmptyString(textStyle.colorId)) return undefined;
  const out = {
    fontId: textStyle.fontId,
    colorId: textStyle.colorId,
    fontSize: parseDecimal(textStyle.fontSize) ?? DEFAULT_TEXT_STYLE_VALUES.fontSize,
    fontWeight: textStyle.fontWeight ?? DEFAULT_TEXT_STYLE_VALUES.fontWeight,
    fontStyle: textStyle.fontStyle ?? DEFAULT_TEXT_STYLE_VALUES.fontStyle,
    lineHeight: parseDecimal(textStyle.lineHeight) ?? DEFAULT_TEXT_STYLE_VALUES.lineHeight,
    breakWords: textStyle.breakWords ?? DEFAULT_TEXT_STYLE_VALUES.breakWords,
  };
  if (isNonEmptyString(textStyle.align)) out.align = textStyle.align;
  const wrapWidth = parseInteger(textStyle.wordWrapWidth);
  if (wrapWidth !== undefined) {
    out.wordWrap = textStyle.wordWrap ?? true;
    out.wordWrapWidth = wrapWidth;
  } else if (typeof textStyle.wordWrap === 'boolean') {
    out.wordWrap = textStyle.wordWrap;
  }
  if (isNonEmptyString(textStyle.strokeColorId)) out.strokeColorId = textStyle.strokeColorId;
  if (textStyle.strokeAlpha !== undefined) out.strokeAlpha = textStyle.strokeAlpha;
  if (textStyle.strokeWidth !== undefined) out.strokeWidth = textStyle.strokeWidth;
  return out;
}

// A collection ({items, tree} or just {items}) or a plain items map.
function mapOf(value) {
  if (!isPlainObject(value)) return {};
  const wrapped = isPlainObject(value.items) && (Array.isArray(value.tree) || Object.keys(value).length === 1);
  return wrapped ? value.items : value;
}

// A file id as text; values that are no id at all leave the entry out.
function fileIdText(value) {
  if (typeof value === 'string') return value === '' ? undefined : value;
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : undefined;
}

const ofType = (item, type) => isPlainObject(item) && (item.type === undefined || item.type === type);

/**
 * The engine's resource maps of images, colours, fonts and text styles.
 * Each argument is a collection or its items map.
 */
export function buildLayoutResourceMaps(images, textStyles, colors, fonts, files) {
  const sync = (value, type) => (files ? mapOf(syncCollectionFileMetadata({ collection: { items: mapOf(value) }, files, resourceTypes: [type] })) : mapOf(value));
  const out = { images: {}, colors: {}, fonts: {}, textStyles: {} };
  for (const [id, item] of Object.entries(sync(images, 'image'))) {
    if (!ofType(item, 'image') || fileIdText(item.fileId) === undefined) continue;
    const entry = { fileId: fileIdText(item.fileId) };
    if (item.fileType !== undefined) entry.fileType = item.fileType;
    if (item.width !== undefined) entry.width = item.width;
    if (item.height !== undefined) entry.height = item.height;
    defineOwn(out.images, id, entry);
  }
  for (const [id, item] of Object.entries(mapOf(colors))) {
    if (ofType(item, 'color') && item.hex !== undefined) defineOwn(out.colors, id, { hex: item.hex });
  }
  for (const [id, item] of Object.entries(sync(fonts, 'font'))) {
    if (!ofType(item, 'font') || fileIdText(item.fileId) === undefined) continue;
    const entry = { fileId: fileIdText(item.fileId) };
    if (item.fileType !== undefined) entry.fileType = item.fileType;
    defineOwn(out.fonts, id, entry);
  }
  for (const [id, item] of Object.entries(mapOf(textStyles))) {
    if (!ofType(item, 'textStyle')) continue;
    const engine = toEngineTextStyle(item);
    if (engine) defineOwn(out.textStyles, id, engine);
  }
  return out;
}

// ------------------------------------------------------------ derived styles

function inlineOverrides(inline) {
  const overrides = {};
  if (!isPlainObject(inline)) return overrides;
  if (isNonEmptyString(inline.align)) overrides.align = inline.align;
  const width = parseInteger(inline.wordWrapWidth);
  if (width !== undefined) {
    overrides.wordWrapWidth = width;
    overrides.wordWrap = true;
    overrides.breakWords = true;
  }
  return overrides;
}

/** The style id an element uses: the resolved one, or a derived one for inline overrides. */
function deriveTextStyleId(context, nodeId, styleId, variant, inline) {
  const items = itemsOf(context.textStylesData);
  const resolved = typeof styleId === 'string' && Object.hasOwn(items, styleId) ? styleId : findFirstTextStyleId(context.textStylesData);
  if (resolved === undefined) return undefined;
  const overrides = inlineOverrides(inline);
  if (Object.keys(overrides).length === 0) return resolved;
  const derivedId = `__layout:${context.layoutId}:${nodeId}:${variant}`;
  if (!Object.hasOwn(context.textStyles, derivedId)) {
    const base = Object.hasOwn(context.textStyles, resolved) ? context.textStyles[resolved] : undefined;
    if (!base) return resolved;
    defineOwn(context.textStyles, derivedId, { ...base, ...overrides });
  }
  return derivedId;
}

// ------------------------------------------------------------ conditions

/**
 * The condition text of a structured rule, when the grammar reads it back as
 * exactly that rule; otherwise undefined (the override is then skipped).
 */
export function toSafeConditionText(when) {
  if (!isPlainObject(when) || typeof when.target !== 'string' || when.op !== 'eq') return undefined;
  let { target } = when;
  const plainTarget = isRuntimeConditionTarget(target) || target === SAVE_DATA_AVAILABLE_TARGET
    || target === DIALOGUE_CHARACTER_TARGET || /^variables\.[A-Za-z_$][A-Za-z0-9_$]*$/.test(target);
  if (!plainTarget) {
    target = conditionVariablePath(parseVariableTarget(target));
    if (target === undefined) return undefined;
  }
  const { value } = when;
  if (target === SAVE_DATA_AVAILABLE_TARGET && typeof value === 'boolean') return visibilityConditionToText({ ...when, target });
  const isLiteral = (typeof value === 'number' && Number.isFinite(value)) || typeof value === 'boolean';
  const written = isLiteral ? String(value) : conditionStringLiteral(conditionValueText(value));
  return written === undefined ? undefined : target + ' == ' + written;
}

// ------------------------------------------------------------ bindings

function normalizeBinding(binding, context) {
  const out = normalizeLineActions(binding);
  if (context.slotEventData && isPlainObject(out) && isPlainObject(out.payload)) {
    out.payload._event = { ...(isPlainObject(out.payload._event) ? out.payload._event : {}), ...context.slotEventData };
  }
  return out;
}

function mergeBoundClick(own, bound) {
  const ownBinding = isPlainObject(own) ? own : {};
  const ownPayload = isPlainObject(ownBinding.payload) ? ownBinding.payload : {};
  const ownActions = ownPayload.actions;
  const boundActions = bound.payload.actions;
  let actions;
  if (typeof boundActions === 'string' && boundActions.includes('${')) actions = boundActions;
  else if (typeof ownActions === 'string') actions = ownActions;
  else actions = { ...(isPlainObject(ownActions) ? ownActions : {}), ...(isPlainObject(boundActions) ? boundActions : {}) };
  return normalizeLineActions({ ...ownBinding, payload: { ...ownPayload, ...bound.payload, actions } });
}

function bindingOf(element, key) {
  if (!isPlainObject(element[key])) element[key] = {};
  return element[key];
}

// ------------------------------------------------------------ the compile

// The structured rule of a `$when` is rewritten in its safe text form; the
// rest stays as authored. A text whose quotes hold syntax, or whose rule has
// no safe form, is passed on as written: it then means what the author wrote.
function compileWhen(text) {
  if (typeof text !== 'string' || text.trim() === '') return undefined;
  if (hasQuotedSyntax(text)) return text;
  const { baseWhen, visibilityCondition } = parseVisibilityCondition(text);
  if (visibilityCondition === undefined) return baseWhen;
  const rule = toSafeConditionText(visibilityCondition);
  return rule === undefined ? text : joinConditions(baseWhen, rule);
}

function baseElement(node, context) {
  const element = { id: literal(node.id), type: node.type };
  for (const key of ['x', 'y', 'width', 'height']) if (node[key] !== undefined) element[key] = node[key];
  element.anchorX = node.anchorX ?? 0;
  element.anchorY = node.anchorY ?? 0;
  element.scaleX = node.scaleX ?? 1;
  element.scaleY = node.scaleY ?? 1;
  element.rotation = node.rotation ?? 0;
  if (typeof node.opacity === 'number') element.alpha = node.opacity;
  for (const key of BINDING_KEYS) if (node[key] !== undefined) element[key] = normalizeBinding(node[key], context);
  const when = compileWhen(node.$when);
  if (when) element.$when = when;
  if (node.$each !== undefined) element.$each = node.$each;
  return element;
}

function emptyContainer(element) {
  element.type = 'container';
  return element;
}

function compileText(node, element, context) {
  const bound = ownKey(BOUND_TEXT, node.type) ? BOUND_TEXT[node.type] : undefined;
  element.type = bound ? bound[0] : node.type;
  if (node.text !== undefined) element.text = node.text;
  const content = bound ? bound[1] : (node.text ?? '');
  if (node.type === 'text-revealing-ref-dialogue-content') {
    element.content = content;
    element.initialRevealedCharacters = '${dialogue.initialRevealedCharacters}';
  } else if (element.type === 'text-revealing') {
    element.content = Array.isArray(content) ? content : [{ text: content }];
  } else {
    element.content = content;
  }
  const base = deriveTextStyleId(context, node.id, node.textStyleId, 'base', node.textStyle);
  if (base !== undefined) element.textStyleId = literal(base);
  for (const [key, field, variant] of [['hover', 'hoverTextStyleId', 'hover'], ['click', 'clickTextStyleId', 'click']]) {
    if (node[field] === undefined) continue;
    const id = deriveTextStyleId(context, node.id, node[field], variant, node.textStyle);
    if (id !== undefined) bindingOf(element, key).textStyleId = literal(id);
  }
  if (node.type === 'text-revealing' || node.type === 'text-revealing-ref-dialogue-content') element.speed = '${runtime.dialogueTextSpeed}';
  if (element.type === 'text-revealing' && node.revealEffect !== undefined) element.revealEffect = node.revealEffect;
}

function compileSprite(node, element) {
  element.type = 'sprite';
  if (node.type === 'sprite-ref-save-load-slot-image') element.imageId = '${item.image}';
  else if (node.imageId !== undefined) element.imageId = literal(node.imageId);
  for (const key of ['hoverImageId', 'clickImageId']) if (node[key] !== undefined) element[key] = literal(node[key]);
  if (isPlainObject(node.blur)) element.blur = literalCopy(node.blur);
}

function compileParticle(node, element, context) {
  const items = context.particleItems;
  const particle = typeof node.particleId === 'string' && Object.hasOwn(items, node.particleId) ? items[node.particleId] : undefined;
  if (!isPlainObject(particle) || particle.type !== 'particle') return emptyContainer(element);
  const resolved = resolveParticleTextures(particle, context.imageItems);
  if (resolved?.modules?.appearance?.texture === undefined) return emptyContainer(element);
  element.type = 'particles';
  element.modules = literalCopy(resolved.modules);
  if (particle.seed !== undefined) element.seed = particle.seed;
  return element;
}

function compileSpritesheet(node, element, context) {
  const items = context.spritesheetItems;
  const sheet = typeof node.resourceId === 'string' && Object.hasOwn(items, node.resourceId) ? items[node.resourceId] : undefined;
  if (!isPlainObject(sheet) || sheet.type !== 'spritesheet' || !isNonEmptyString(sheet.fileId) || !isPlainObject(sheet.jsonData)) return emptyContainer(element);
  const frameNames = isPlainObject(sheet.jsonData.frames) ? Object.keys(sheet.jsonData.frames) : [];
  const animations = isPlainObject(sheet.animations) ? sheet.animations : {};
  const clips = {};
  for (const [name, clip] of Object.entries(animations)) {
    if (!name || !isPlainObject(clip) || !Array.isArray(clip.frames)) continue;
    const frames = clip.frames.filter((f) => Number.isInteger(f) && f >= 0 && f < frameNames.length).map((f) => literal(frameNames[f]));
    if (frames.length > 0) defineOwn(clips, literal(name), frames);
  }
  const clipNames = Object.keys(animations).filter((name) => name && Object.hasOwn(clips, literal(name)));
  const chosen = isNonEmptyString(node.animationName) && isPlainObject(animations[node.animationName]) && Object.hasOwn(animations, node.animationName)
    ? node.animationName : clipNames[0];
  const chosenClip = chosen !== undefined ? animations[chosen] : undefined;
  element.type = 'spritesheet-animation';
  element.resourceId = literal(node.resourceId);
  element.resourceType = 'spritesheet';
  if (chosen !== undefined) element.animationName = literal(chosen);
  element.src = literal(String(sheet.fileId));
  element.atlas = literalCopy(sheet.jsonData);
  if (Object.keys(clips).length > 0) element.clips = clips;
  element.playback = { autoplay: true, fps: getClipFps(chosenClip), loop: typeof chosenClip?.loop === 'boolean' ? chosenClip.loop : true };
  if (chosen !== undefined) element.playback.clip = literal(chosen);
  return element;
}

function fileIdOf(context, imageId) {
  const items = context.imageItems;
  return typeof imageId === 'string' && Object.hasOwn(items, imageId) && isNonEmptyString(items[imageId].fileId) ? items[imageId].fileId : undefined;
}

function compileSlider(node, element, context) {
  element.direction = node.direction ?? 'horizontal';
  element.min = node.min ?? 0;
  element.max = node.max ?? 100;
  element.step = node.step ?? 1;
  element.initialValue = node.initialValue ?? 0;
  for (const key of ['thumbImageId', 'barImageId', 'hoverThumbImageId', 'hoverBarImageId']) if (node[key] !== undefined) element[key] = literal(node[key]);
  const thumb = fileIdOf(context, node.thumbImageId);
  const bar = fileIdOf(context, node.barImageId);
  if (thumb !== undefined) element.thumbSrc = literal(thumb);
  if (bar !== undefined) element.barSrc = literal(bar);
  const hoverThumb = fileIdOf(context, node.hoverThumbImageId);
  const hoverBar = fileIdOf(context, node.hoverBarImageId);
  if (hoverThumb !== undefined) bindingOf(element, 'hover').thumbSrc = literal(hoverThumb);
  if (hoverBar !== undefined) bindingOf(element, 'hover').barSrc = literal(hoverBar);
  if (node.change !== undefined) {
    const change = normalizeBinding(node.change, context);
    const update = change?.payload?.actions?.updateVariable;
    if (isPlainObject(update)) {
      const fallback = sanitizeSliderVariableId('slider' + String(node.id) + 'update');
      update.id = sanitizeSliderVariableId(update.id, fallback);
    }
    element.change = change;
  }
}

function compileContainer(node, element) {
  if (node.direction !== undefined) element.direction = literal(node.direction);
  element.gapX = node.gapX ?? 0;
  element.gapY = node.gapY ?? 0;
  if (node.containerType !== undefined) element.containerType = literal(node.containerType);
  if (typeof node.scroll === 'boolean') element.scroll = node.scroll;
  const hasDialogueLine = node.type === 'container' && Array.isArray(node.children) && node.children.some((c) => c?.type === 'container-ref-dialogue-line');
  if (node.anchorToBottom === true || hasDialogueLine) element.anchorToBottom = true;
  element.type = 'container';
  if (ownKey(CONFIRM_CLICK, node.type)) element.click = mergeBoundClick(element.click, CONFIRM_CLICK[node.type]);
  if (ownKey(REPEATING, node.type)) {
    const repeating = REPEATING[node.type];
    element.$each = repeating.each;
    element.id = literal(node.id) + INSTANCE_SUFFIX;
    if (repeating.click) element.click = mergeBoundClick(element.click, repeating.click);
  }
}

function compileSounds(node, element, context) {
  for (const [field, key] of [['hoverSoundId', 'hover'], ['clickSoundId', 'click']]) {
    const id = node[field];
    const sound = typeof id === 'string' && Object.hasOwn(context.soundItems, id) ? context.soundItems[id] : undefined;
    if (!isPlainObject(sound) || !isNonEmptyString(sound.fileId)) continue;
    const binding = bindingOf(element, key);
    binding.soundSrc = literal(sound.fileId);
    if (isNonEmptyString(sound.fileType)) binding.soundFileType = sound.fileType;
  }
}

function applyConditionalOverrides(node, element, context) {
  const overrides = Array.isArray(node.conditionalOverrides) ? node.conditionalOverrides : [];
  const blocks = [];
  let when = element.$when;
  overrides.forEach((override, o) => {
    if (!isPlainObject(override) || !isPlainObject(override.when) || !isPlainObject(override.set)) return;
    const condition = toSafeConditionText(override.when);
    if (!condition) {
      console.warn(`[layoutCompiler] Conditional override ${o} of element "${node.id}" in layout "${context.layoutId}" skipped: its condition cannot be written as a template condition`);
      return;
    }
    const set = override.set;
    const patch = {};
    if (set.textStyleId !== undefined || isNonEmptyString(set.textStyle?.align)) {
      const inline = { ...(isPlainObject(node.textStyle) ? node.textStyle : {}), ...(isPlainObject(set.textStyle) ? set.textStyle : {}) };
      const id = deriveTextStyleId(context, node.id, set.textStyleId ?? node.textStyleId, `conditional-${o}-base`, inline);
      if (id !== undefined) patch.textStyleId = literal(id);
    }
    // a patched binding keeps the rest of the element's binding (payload, sound)
    for (const [field, key] of [['hoverTextStyleId', 'hover'], ['clickTextStyleId', 'click']]) {
      if (set[field] === undefined) continue;
      const id = deriveTextStyleId(context, node.id, set[field], `conditional-${o}-${key}`, node.textStyle);
      if (id !== undefined) patch[key] = { ...(isPlainObject(element[key]) ? element[key] : {}), textStyleId: literal(id) };
    }
    for (const key of ['imageId', 'hoverImageId', 'clickImageId']) if (isNonEmptyString(set[key])) patch[key] = literal(set[key]);
    if (typeof set.opacity === 'number') patch.alpha = set.opacity;
    for (const key of ['anchorX', 'anchorY']) if (typeof set[key] === 'number' && Number.isFinite(set[key])) patch[key] = set[key];
    if (set.visible === true && when) when = `(${condition}) || (${when})`;
    if (set.visible === false) when = when ? `!(${condition}) && (${when})` : `!(${condition})`;
    if (Object.keys(patch).length > 0) blocks.push(['$if ' + condition, patch]);
  });
  if (when) element.$when = when;
  else delete element.$when;
  return blocks;
}

function suffixIds(elements) {
  for (const element of elements) {
    if (!isPlainObject(element)) continue;
    element.id = `${element.id}${INSTANCE_SUFFIX}`;
    if (Array.isArray(element.children)) suffixIds(element.children);
  }
}

function prefixIds(elements, prefix) {
  for (const element of elements) {
    if (!isPlainObject(element)) continue;
    element.id = prefix + element.id;
    if (Array.isArray(element.children)) prefixIds(element.children, prefix);
  }
}

function expandFragment(node, context) {
  const fragmentId = node.fragmentLayoutId;
  if (!isNonEmptyString(fragmentId) || context.fragmentStack.includes(fragmentId)) return [];
  const layout = Object.hasOwn(context.layoutsData, fragmentId) ? context.layoutsData[fragmentId] : undefined;
  if (!isPlainObject(layout) || layout.type !== 'layout' || !isFragmentLayout(layout)) return [];
  const version = normalizeLayoutSchemaVersion(layout.layoutSchemaVersion);
  const nested = toDrawOrder({ nodes: buildNestedTreeItems(layout.elements), layoutSchemaVersion: version });
  const inner = { ...context, layoutId: fragmentId, layoutSchemaVersion: version, fragmentStack: [...context.fragmentStack, fragmentId] };
  const compiled = nested.map((child) => compileLayoutElement({ node: child, imageItems: inner.imageItems, context: inner }));
  prefixIds(compiled, literal(String(node.id)) + FRAGMENT_SEPARATOR);
  return compiled;
}

/**
 * One renderer element with its compiled children.
 * @param {{node: object, imageItems?: object, context: object}} options
 */
export function compileLayoutElement({ node, imageItems, context: given }) {
  let context = imageItems && imageItems !== given.imageItems ? { ...given, imageItems } : given;
  if (node.type === 'container-ref-save-load-slot') context = { ...context, slotEventData: { slotId: '${item.slotId}' } };
  const element = baseElement(node, context);
  if (TEXT_TYPES.has(node.type)) compileText(node, element, context);
  else if (node.type === 'sprite' || node.type === 'sprite-ref-save-load-slot-image') compileSprite(node, element);
  else if (node.type === 'particle') compileParticle(node, element, context);
  else if (node.type === 'spritesheet-animation') compileSpritesheet(node, element, context);
  else if (node.type === 'rect') { if (node.border !== undefined) element.border = literalCopy(node.border); }
  else if (node.type === 'slider') compileSlider(node, element, context);
  else if (CONTAINER_TYPES.has(node.type) || node.type === 'fragment-ref') compileContainer(node, element);
  // the renderer has no folder type: a folder draws its children as a plain absolute container
  else if (node.type === 'folder') Object.assign(element, { type: 'container', gapX: 0, gapY: 0 });
  compileSounds(node, element, context);
  const blocks = applyConditionalOverrides(node, element, context);
  let children;
  if (node.type === 'fragment-ref') children = expandFragment(node, context);
  else if (Array.isArray(node.children)) children = node.children.map((child) => compileLayoutElement({ node: child, context }));
  if (children && children.length > 0) {
    if (ownKey(REPEATING, node.type)) suffixIds(children);
    element.children = children;
  }
  // the blocks go last so that a holding condition overrides the plain keys
  for (const [key, patch] of blocks) element[key] = Object.hasOwn(element, key) ? { ...element[key], ...patch } : patch;
  return element;
}

/**
 * Compiles one nested element tree.
 * @param {object[]} elements nested nodes (buildNestedTreeItems of a layout's elements)
 * @param {object} imageItems image id → image record (or the images collection)
 * @param {object} textStylesData the text styles collection
 * @param {object} colors the colours collection
 * @param {object} fonts the fonts collection
 * @param {{layoutId?: string, layoutType?: string, layoutSchemaVersion?: unknown, filesData?: object,
 *   soundsData?: object, particlesData?: object, spritesheetsData?: object, layoutsData?: object,
 *   fragmentStack?: string[]}} [options]
 * @returns {{elements: object[], resources: {images: object, colors: object, fonts: object, textStyles: object}}}
 */
export function compileLayoutElements(elements, imageItems, textStylesData, colors, fonts, options = {}) {
  // Callers compiling many trees of one project (the engine data) build the
  // maps once and pass them as `sharedResources` {resources, soundItems};
  // derived styles are then added to resources.textStyles itself.
  const shared = options.sharedResources;
  const resources = shared?.resources ?? buildLayoutResourceMaps(imageItems, textStylesData, colors, fonts, options.filesData);
  const sounds = shared?.soundItems ?? (options.filesData
    ? syncCollectionFileMetadata({ collection: { items: mapOf(options.soundsData) }, files: options.filesData, resourceTypes: ['sound'] }).items
    : mapOf(options.soundsData));
  const context = {
    layoutId: options.layoutId ?? 'preview',
    layoutType: options.layoutType,
    layoutSchemaVersion: normalizeLayoutSchemaVersion(options.layoutSchemaVersion),
    imageItems: resources.images,
    soundItems: sounds,
    textStylesData: isPlainObject(textStylesData?.items) ? textStylesData : { items: mapOf(textStylesData), tree: [] },
    textStyles: shared ? resources.textStyles : { ...resources.textStyles },
    particleItems: mapOf(options.particlesData),
    spritesheetItems: mapOf(options.spritesheetsData),
    layoutsData: mapOf(options.layoutsData),
    fragmentStack: Array.isArray(options.fragmentStack) ? options.fragmentStack : [],
  };
  const ordered = toDrawOrder({ nodes: Array.isArray(elements) ? elements : [], layoutSchemaVersion: context.layoutSchemaVersion });
  const compiled = ordered.map((node) => compileLayoutElement({ node, context }));
  return { elements: compiled, resources: { ...resources, textStyles: context.textStyles } };
}

/**
 * A copy of a collection with every id replaced by a fresh one (the same new
 * id wherever the old one occurs); tree nodes without a string id are dropped.
 */
export function remapCollectionIds(collection, idGenerator = generateId) {
  const items = itemsOf(collection);
  const ids = new Map();
  const fresh = (id) => {
    if (!ids.has(id)) ids.set(id, idGenerator());
    return ids.get(id);
  };
  const remapTree = (nodes) => (Array.isArray(nodes) ? nodes : [])
    .filter((node) => isPlainObject(node) && typeof node.id === 'string')
    .map((node) => {
      const next = { ...node, id: fresh(node.id) };
      if (Array.isArray(node.children)) next.children = remapTree(node.children);
      return next;
    });
  const tree = remapTree(collection?.tree);
  const nextItems = {};
  for (const [id, item] of Object.entries(items)) {
    const copy = cloneJson(item);
    const newId = fresh(id);
    if (isPlainObject(copy)) copy.id = newId;
    defineOwn(nextItems, newId, copy);
  }
  return { ...(isPlainObject(collection) ? collection : {}), items: nextItems, tree };
}

