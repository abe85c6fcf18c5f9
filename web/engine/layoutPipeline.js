// Layouts on their way into a render state: templates rendered against the
// layout template data, text-revealing elements fitted to the reading state,
// and text style, colour and image references replaced by what the renderer
// needs.
import { escapeTemplateText, parseAndRender } from '../framework/mortise/index.js';
import { copy, hasOwn, isObject, isNonEmptyString } from './util.js';

const pad = (n) => String(n).padStart(2, '0');

export function formatDate(timestamp, format = 'DD/MM/YYYY - HH:mm') {
  if (!timestamp) return '';
  const date = new Date(timestamp);
  let out = String(format);
  const tokens = [
    ['DD', pad(date.getDate())], ['MM', pad(date.getMonth() + 1)], ['YYYY', String(date.getFullYear())],
    ['YY', String(date.getFullYear()).slice(-2)], ['HH', pad(date.getHours())], ['mm', pad(date.getMinutes())], ['ss', pad(date.getSeconds())],
  ];
  for (const [token, value] of tokens) out = out.replace(token, value);
  return out;
}

export function objectValues(map) {
  if (!isObject(map)) return [];
  return Object.entries(map).map(([id, value]) => ({ id, ...(isObject(value) ? value : {}) }));
}

export const TEMPLATE_FUNCTIONS = Object.freeze({ objectValues, formatDate });

export const renderLayoutTemplate = (tree, data) => parseAndRender(tree, data, { functions: TEMPLATE_FUNCTIONS });

// ------------------------------------------------------------ dialogue loops

const LOOP = /^\$for ([A-Za-z_][A-Za-z0-9_]*)(?:, ([A-Za-z_][A-Za-z0-9_]*))? in ([^:]+):$/;

function lookup(data, path) {
  let cur = data;
  for (const seg of path.trim().replace(/\[(\d+)\]/g, '.$1').split('.').filter(Boolean)) {
    if (cur === null || typeof cur !== 'object' || !hasOwn(cur, seg)) return undefined;
    cur = cur[seg];
  }
  return cur;
}

// A loop body is rendered here and its output passes the template once more
// with the whole layout; escaping keeps what it substituted (typed text such
// as "${1+1} #{x}") literal in that second pass.
function escapeRendered(value) {
  if (typeof value === 'string') return escapeTemplateText(value);
  if (Array.isArray(value)) return value.map(escapeRendered);
  if (isObject(value)) {
    const out = {};
    for (const [k, v] of Object.entries(value)) out[k] = escapeRendered(v);
    return out;
  }
  return value;
}

export function expandLoops(tree, data) {
  if (Array.isArray(tree)) {
    const out = [];
    for (const el of tree) {
      const keys = isObject(el) ? Object.keys(el) : [];
      const m = keys.length === 1 ? LOOP.exec(keys[0]) : null;
      if (!m) { out.push(expandLoops(el, data)); continue; }
      const list = lookup(data, m[3]);
      if (!Array.isArray(list)) continue;
      list.forEach((item, index) => {
        const scoped = { ...data, [m[1]]: item };
        if (m[2]) scoped[m[2]] = index;
        const body = escapeRendered(renderLayoutTemplate(expandLoops(el[keys[0]], scoped), scoped));
        if (Array.isArray(body)) out.push(...body);
        else out.push(body);
      });
    }
    return out;
  }
  if (isObject(tree)) {
    const out = {};
    for (const [k, v] of Object.entries(tree)) out[k] = expandLoops(v, data);
    return out;
  }
  return tree;
}

// ------------------------------------------------------------ text revealing

export function adjustTextRevealing(tree, reading) {
  if (Array.isArray(tree)) return tree.map((v) => adjustTextRevealing(v, reading));
  if (!isObject(tree)) return tree;
  const out = {};
  for (const [k, v] of Object.entries(tree)) out[k] = adjustTextRevealing(v, reading);
  if (out.type === 'text-revealing') {
    if (reading.isLineCompleted || reading.skipTransitionsAndAnimations) out.revealEffect = 'none';
    else if (reading.skipMode) {
      const n = Number(out.speed ?? out.displaySpeed);
      const speed = Math.max(100, Number.isFinite(n) ? n : 100);
      out.speed = speed;
      if (hasOwn(out, 'displaySpeed')) out.displaySpeed = speed;
    }
  }
  return out;
}

// ------------------------------------------------------------ resources

const childPath = (path, key) => (path === 'root' ? key : `${path}.${key}`);

function mapTree(value, path, visitObject) {
  if (Array.isArray(value)) return value.map((v, i) => mapTree(v, `${path}[${i}]`, visitObject));
  if (!isObject(value)) return value;
  return visitObject(value, path, (v, key) => mapTree(v, childPath(path, key), visitObject));
}

export function colorText(hex, alpha, label) {
  if (typeof hex !== 'string' || !/^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/.test(hex)) throw new Error(`${label} must resolve to a hex color`);
  const six = hex.length === 4 ? '#' + [...hex.slice(1)].map((c) => c + c).join('') : hex;
  if (alpha === 1) return six;
  const n = parseInt(six.slice(1), 16);
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${alpha})`;
}

const checkAlpha = (value, name, id) => {
  const a = value === undefined ? 1 : value;
  if (!(typeof a === 'number' && Number.isFinite(a) && a >= 0 && a <= 1)) throw new Error(`${name} for text style "${id}" must be a number between 0 and 1`);
  return a;
};

export function resolveTextStyle(id, resources) {
  const style = resources?.textStyles?.[id];
  if (!isObject(style)) throw new Error(`Text style "${id}" not found`);
  const font = resources?.fonts?.[style.fontId];
  if (!isObject(font)) throw new Error(`Font "${style.fontId}" not found for text style "${id}"`);
  const color = resources?.colors?.[style.colorId];
  if (!isObject(color)) throw new Error(`Color "${style.colorId}" not found for text style "${id}"`);
  const alpha = checkAlpha(style.colorAlpha, 'colorAlpha', id);
  const out = {
    fontFamily: font.fileId,
    fontSize: style.fontSize ?? 16,
    fontWeight: style.fontWeight ?? '400',
    fontStyle: style.fontStyle ?? 'normal',
    lineHeight: style.lineHeight ?? 1.2,
    fill: colorText(color.hex, alpha, `Color "${style.colorId}" for text style "${id}"`),
  };
  for (const k of ['align', 'wordWrap', 'breakWords', 'wordWrapWidth']) if (style[k] !== undefined) out[k] = style[k];
  if (style.strokeColorId !== undefined && style.strokeColorId !== null && style.strokeColorId !== '') {
    const stroke = resources?.colors?.[style.strokeColorId];
    if (!isObject(stroke)) throw new Error(`Stroke color "${style.strokeColorId}" not found for text style "${id}"`);
    const strokeAlpha = checkAlpha(style.strokeAlpha, 'strokeAlpha', id);
    out.strokeColor = colorText(stroke.hex, strokeAlpha, `Stroke color "${style.strokeColorId}" for text style "${id}"`);
  } else if (style.strokeAlpha !== undefined) {
    throw new Error(`strokeAlpha for text style "${id}" requires strokeColorId`);
  }
  if (style.strokeWidth !== undefined) out.strokeWidth = style.strokeWidth;
  return out;
}

function textStylePass(tree, resources) {
  return mapTree(tree, 'root', (obj, path, rec) => {
    if (hasOwn(obj, 'textStyle')) throw new Error(`Inline textStyle is not allowed in layout elements at "${path}". Use textStyleId instead`);
    const out = {};
    for (const [k, v] of Object.entries(obj)) if (k !== 'textStyleId') out[k] = rec(v, k);
    if (hasOwn(obj, 'textStyleId')) {
      if (!isNonEmptyString(obj.textStyleId)) throw new Error(`textStyleId at "${path}" must resolve to a non-empty string`);
      out.textStyle = resolveTextStyle(obj.textStyleId, resources);
    }
    return out;
  });
}

function colorFill(id, path, resources, keyName = 'colorId') {
  if (!isNonEmptyString(id)) throw new Error(`${keyName} at "${path}" must resolve to a non-empty string`);
  const color = resources?.colors?.[id];
  if (!isObject(color)) throw new Error(`Color "${id}" not found`);
  return colorText(color.hex, 1, `Color "${id}"`);
}

function rectPass(tree, resources) {
  return mapTree(tree, 'root', (obj, path, rec) => {
    const out = {};
    if (obj.type !== 'rect') {
      for (const [k, v] of Object.entries(obj)) out[k] = rec(v, k);
      return out;
    }
    if (hasOwn(obj, 'fill')) throw new Error(`Inline fill is not allowed in rect layout elements at "${path}". Use colorId instead`);
    for (const state of ['hover', 'click', 'rightClick']) {
      if (isObject(obj[state]) && hasOwn(obj[state], 'fill')) throw new Error(`Inline ${state}.fill is not allowed in rect layout elements at "${path}". Use ${state}.colorId instead`);
    }
    for (const [k, v] of Object.entries(obj)) {
      if (k === 'colorId') continue;
      if ((k === 'hover' || k === 'click' || k === 'rightClick') && isObject(v)) {
        const s = {};
        for (const [sk, sv] of Object.entries(v)) if (sk !== 'colorId') s[sk] = rec(sv, sk);
        if (hasOwn(v, 'colorId')) s.fill = colorFill(v.colorId, childPath(path, k), resources);
        out[k] = s;
      } else out[k] = rec(v, k);
    }
    if (hasOwn(obj, 'colorId')) out.fill = colorFill(obj.colorId, path, resources);
    return out;
  });
}

function imageSource(id, name, path, resources) {
  if (!isNonEmptyString(id)) throw new Error(`${name} at "${path}" must resolve to a non-empty string`);
  const image = resources?.images?.[id];
  return { src: isObject(image) && image.fileId !== undefined ? image.fileId : id, image: isObject(image) ? image : null };
}

function spritePass(tree, resources) {
  return mapTree(tree, 'root', (obj, path, rec) => {
    const out = {};
    if (obj.type !== 'sprite') {
      for (const [k, v] of Object.entries(obj)) out[k] = rec(v, k);
      return out;
    }
    const inline = [['url', 'imageId'], ['src', 'imageId'], ['hoverUrl', 'hoverImageId'], ['hoverSrc', 'hoverImageId'], ['clickUrl', 'clickImageId'], ['clickSrc', 'clickImageId']];
    for (const [key, instead] of inline) {
      if (hasOwn(obj, key)) throw new Error(`Inline ${key} is not allowed in sprite layout elements at "${path}". Use ${instead} instead`);
    }
    if (isObject(obj.hover) && hasOwn(obj.hover, 'src')) throw new Error(`Inline hover.src is not allowed in sprite layout elements at "${path}". Use hoverImageId instead`);
    if (isObject(obj.click) && hasOwn(obj.click, 'src')) throw new Error(`Inline click.src is not allowed in sprite layout elements at "${path}". Use clickImageId instead`);
    for (const [k, v] of Object.entries(obj)) if (!['imageId', 'hoverImageId', 'clickImageId'].includes(k)) out[k] = rec(v, k);
    if (hasOwn(obj, 'imageId')) {
      const { src, image } = imageSource(obj.imageId, 'imageId', path, resources);
      out.src = src;
      if (image) {
        if (out.width === undefined && image.width !== undefined) out.width = image.width;
        if (out.height === undefined && image.height !== undefined) out.height = image.height;
      }
    }
    if (hasOwn(obj, 'hoverImageId')) out.hover = { ...(isObject(out.hover) ? out.hover : {}), src: imageSource(obj.hoverImageId, 'hoverImageId', path, resources).src };
    if (hasOwn(obj, 'clickImageId')) out.click = { ...(isObject(out.click) ? out.click : {}), src: imageSource(obj.clickImageId, 'clickImageId', path, resources).src };
    return out;
  });
}

/** Replaces text style, rect colour and sprite image references of elements. */
export function resolveLayoutElementResources(elements, { resources } = {}) {
  return spritePass(rectPass(textStylePass(elements, resources), resources), resources);
}

/** The whole pipeline for one tree. */
export function runLayoutPipeline(tree, data, reading, resources) {
  const rendered = renderLayoutTemplate(copy(tree), data);
  return resolveLayoutElementResources(adjustTextRevealing(rendered, reading), { resources });
}
