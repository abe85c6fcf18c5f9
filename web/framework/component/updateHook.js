// The parent update hook carried by every custom-element vnode: when the
// parent passes different props (by their JSON text), the child is marked
// dirty and re-rendered on the next frame, then told through handleOnUpdate.

import { ELEMENT_FIELDS } from './fields.js';

/** Hook on custom-element vnodes: re-render the child when the parent passes different props. */
export function createComponentUpdateHook({ scheduleFrameFn }) {
  const text = (props) => {
    try {
      return JSON.stringify(props ?? {});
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

