// The parent update hook carried by every custom-element vnode: when the
// parent passes different props (by their JSON text), the child is marked
// dirty and re-rendered on the next frame, then told through handleOnUpdate.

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
        if (typeof child.render === 'function') child.render();
        child.removeAttribute('isDirty');
        const onUpdate = child.handlers?.handleOnUpdate;
        if (typeof onUpdate === 'function' && typeof child._updateDeps === 'function') onUpdate(child._updateDeps(), { oldProps, newProps });
      });
    },
  };
}

