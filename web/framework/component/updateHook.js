// The parent update hook carried by every custom-element vnode: when the
// parent passes different props (by their JSON text), the child is marked
// dirty and re-rendered on the next frame, then told through handleOnUpdate.

import { ELEMENT_FIELDS } from './fields.js';

/** Hook on custom-element vnodes: re-render the child when the parent passes different props. */
export function createComponentUpdateHook({ scheduleFrameFn }) {
  const text = (props) => {
    try {
      return propsText(props ?? {});
    } catch {
      return undefined; // unserialisable (cyclic) props count as changed
    }
  };
  return {
    update(oldVnode, vnode) {
      const before = text(oldVnode.data?.props);
      const after = text(vnode.data?.props);
      if (before !== undefined && before === after) return;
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
        if (typeof onUpdate === 'function' && typeof f.updateDeps === 'function') onUpdate(f.updateDeps(), { oldProps, newProps });
      });
    },
  };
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
