// Bench page: mount and update of a 1,000-item list through a component, and
// the same list patched directly with snabbdom, in the same page.
import { init, classModule, propsModule, attributesModule, styleModule, eventListenersModule, h } from 'snabbdom';
import { createComponent } from '../../web/framework/index.js';
import { parseTemplate } from '../../web/framework/mortise/index.js';

const N = 1000;
const ONE = 500; // the item changed by the one-item update
const makeItems = (tag) => Array.from({ length: N }, (_, i) => ({ id: i, label: `${tag} ${i}`, odd: i % 2 === 1 }));

customElements.define('bench-list', createComponent({
  schema: { componentName: 'bench-list' },
  view: {
    template: parseTemplate([{ 'ul#list': [{ '$for it, i in items': { 'li#item${i}.row data-i=${i} class="${it.odd}"': '${it.label}' } }] }]),
    refs: {},
    styles: {},
  },
  store: {
    createInitialState: () => ({ items: makeItems('first') }),
    selectViewData: ({ state }) => ({ items: state.items }),
    relabel: ({ state }, { tag }) => { state.items.forEach((it, i) => { it.label = `${tag} ${i}`; }); },
    relabelOne: ({ state }, { tag }) => { state.items[ONE].label = `${tag} one`; },
  },
  handlers: {},
}));

const patch = init([classModule, propsModule, attributesModule, styleModule, eventListenersModule]);
const rawView = (items) => h('div', { style: { display: 'contents' } }, [
  h('ul', { key: 'list', attrs: { id: 'list' } }, items.map((it, i) => h('li', {
    key: `item${i}`, attrs: { id: `item${i}`, 'data-i': String(i), class: String(it.odd) }, class: { row: true },
  }, it.label))),
]);

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

window.runBench = (rounds) => {
  const res = { component: { mount: [], update: [], updateOne: [] }, snabbdom: { mount: [], update: [], updateOne: [] } };
  for (let r = 0; r < rounds; r++) {
    // Component
    let t = performance.now();
    const el = document.createElement('bench-list');
    document.body.append(el);
    res.component.mount.push(performance.now() - t);
    t = performance.now();
    el.store.relabel({ tag: `round${r}` });
    el.render();
    res.component.update.push(performance.now() - t);
    if (el.shadowRoot.querySelectorAll('li').length !== N || !el.shadowRoot.querySelector('#item5').textContent.startsWith('round')) throw new Error('component list wrong');
    t = performance.now();
    el.store.relabelOne({ tag: `one${r}` });
    el.render();
    res.component.updateOne.push(performance.now() - t);
    if (el.shadowRoot.querySelector(`#item${ONE}`).textContent !== `one${r} one`) throw new Error('component one-item update wrong');
    el.remove();

    // snabbdom directly
    t = performance.now();
    const host = document.createElement('div');
    document.body.append(host);
    const target = document.createElement('div');
    host.append(target);
    let items = makeItems('first');
    let vnode = patch(target, rawView(items));
    res.snabbdom.mount.push(performance.now() - t);
    t = performance.now();
    items = items.map((it, i) => ({ ...it, label: `round${r} ${i}` }));
    vnode = patch(vnode, rawView(items));
    res.snabbdom.update.push(performance.now() - t);
    if (host.querySelectorAll('li').length !== N) throw new Error('snabbdom list wrong');
    t = performance.now();
    items = items.map((it, i) => (i === ONE ? { ...it, label: `one${r} one` } : it));
    vnode = patch(vnode, rawView(items));
    res.snabbdom.updateOne.push(performance.now() - t);
    host.remove();
  }
  return {
    component: { mount: median(res.component.mount), update: median(res.component.update), updateOne: median(res.component.updateOne) },
    snabbdom: { mount: median(res.snabbdom.mount), update: median(res.snabbdom.update), updateOne: median(res.snabbdom.updateOne) },
  };
};
window.benchReady = true;
