// The parent update hook carried by every custom-element vnode: when the
// parent passes different props (by their JSON text), the child is marked
// dirty and re-rendered on the next frame, then told through handleOnUpdate
// with the props as they are then.

import { ELEMENT_FIELDS } from './fields.js';
import { notedChanges } from './listChanges.js';

/** Hook on custom-element vnodes: re-render the child when the parent passes different props. */
export function createComponentUpdateHook({ scheduleFrameFn }) {
  return {
    update(oldVnode, vnode) {
      if (samePropsText(oldVnode.data?.props ?? {}, vnode.data?.props ?? {})) return;
      const child = vnode.elm;
      if (!child) return;
      child.setAttribute('isDirty', 'true');
      const oldProps = oldVnode.data?.props ?? {};
      const newProps = vnode.data?.props ?? {};
      scheduleFrameFn(() => {
        // Elements of another build of the framework only have the public names.
        const f = child[ELEMENT_FIELDS] ?? { render: child.render?.bind(child), handlers: child.handlers, updateDeps: child._updateDeps?.bind(child) };
        if (typeof f.render === 'function') f.render();
        child.removeAttribute('isDirty');
        const onUpdate = f.handlers?.handleOnUpdate;
        if (typeof onUpdate === 'function' && typeof f.updateDeps === 'function') onUpdate(f.updateDeps(), reportNow(f, oldProps, newProps));
      });
    },
  };
}

/**
 * The report a frame after the parent's render. By then the child may already have been told of
 * the change (a reactive prop reports at once) and the parent may have moved on, so the props of
 * that render would be stale: the report gives each prop's value now against what the child was
 * last told. Elements without that record get the render's props as they were.
 */
function reportNow(f, oldProps, newProps) {
  if (typeof f.propNow !== 'function') return { oldProps, newProps };
  const told = f.toldProps ?? {};
  const now = {};
  for (const key of Object.keys(newProps)) {
    const value = f.propNow(key);
    if (value !== undefined) now[key] = value;
  }
  const before = {};
  for (const key of new Set([...Object.keys(oldProps), ...Object.keys(newProps)])) {
    const value = Object.hasOwn(told, key) ? told[key] : oldProps[key];
    if (value !== undefined) before[key] = value;
  }
  f.toldProps = { ...told, ...now };
  for (const key of Object.keys(before)) if (!Object.hasOwn(now, key)) delete f.toldProps[key];
  return { oldProps: before, newProps: now };
}


// Frozen values cannot change, so their text is kept: a parent re-rendering with the same large
// frozen list (a whole scene's lines) no longer serialises it twice per render.
const frozenTexts = new WeakMap();

function valueText(value) {
  if (value === null || typeof value !== 'object' || !Object.isFrozen(value)) return JSON.stringify(value);
  if (frozenTexts.has(value)) return frozenTexts.get(value);
  const out = JSON.stringify(value);
  frozenTexts.set(value, out);
  return out;
}

/** JSON.stringify(props) for a plain props object, built from the text of each value. */
export function propsText(props) {
  if (props === null || typeof props !== 'object' || Array.isArray(props) || typeof props.toJSON === 'function') return JSON.stringify(props);
  const parts = [];
  for (const key of Object.keys(props)) {
    const value = valueText(props[key]);
    if (value !== undefined) parts.push(`${JSON.stringify(key)}:${value}`);
  }
  return `{${parts.join(',')}}`;
}

const isPlainProps = (props) => props !== null && typeof props === 'object' && !Array.isArray(props) && typeof props.toJSON !== 'function';

// The values JSON leaves out of an object; a toJSON value is asked.
const omitted = (value) => value === undefined || typeof value === 'function' || typeof value === 'symbol'
  || (value !== null && typeof value === 'object' && typeof value.toJSON === 'function' && valueText(value) === undefined);

// Same JSON text, found without building the texts where it can be: a value is itself (still
// serialisable), a list noted as made from the other (listChanges.js) is compared only at the noted
// entries, the others being the very entries the last render compared, and any other list after an
// edit is compared entry by entry, so only changed entries are serialised.
function sameValueText(a, b) {
  if (a === b) {
    checkSerialisable(a);
    return true;
  }
  const noted = isList(a) && isList(b) ? notedChanges(a, b) : undefined;
  if (noted !== undefined) {
    for (const i of noted) {
      if (a[i] === b[i]) checkSerialisable(b[i]);
      else if ((valueText(a[i]) ?? 'null') !== (valueText(b[i]) ?? 'null')) return false;
    }
    return true;
  }
  if (isList(a) && isList(b) && a.length === b.length) {
    for (let i = 0; i < a.length; i += 1) {
      if (a[i] === b[i]) checkSerialisable(a[i]);
      else if ((valueText(a[i]) ?? 'null') !== (valueText(b[i]) ?? 'null')) return false;
    }
    return true;
  }
  return valueText(a) === valueText(b);
}

const isList = (value) => Array.isArray(value) && typeof value.toJSON !== 'function';

// Frozen values already known to serialise; a frozen list is checked entry by entry, without its text.
const serialisable = new WeakSet();

/** Throws where JSON.stringify would. */
function checkSerialisable(value) {
  if (value === null || typeof value !== 'object' || !Object.isFrozen(value)) {
    JSON.stringify(value);
    return;
  }
  if (serialisable.has(value) || frozenTexts.has(value)) return;
  if (isList(value)) for (const entry of value) checkSerialisable(entry);
  else valueText(value);
  serialisable.add(value);
}

/**
 * Whether propsText(a) === propsText(b); unserialisable (cyclic) props count as different.
 * @param {object} a
 * @param {object} b
 */
export function samePropsText(a, b) {
  try {
    if (!isPlainProps(a) || !isPlainProps(b)) return propsText(a) === propsText(b);
    const keysA = Object.keys(a).filter((key) => !omitted(a[key]));
    const keysB = Object.keys(b).filter((key) => !omitted(b[key]));
    if (keysA.length !== keysB.length) return false;
    for (let i = 0; i < keysA.length; i += 1) {
      if (keysA[i] !== keysB[i] || !sameValueText(a[keysA[i]], b[keysB[i]])) return false;
    }
    return true;
  } catch {
    return false;
  }
}
