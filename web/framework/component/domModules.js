// Two virtual-DOM modules of our own, used in place of snabbdom's:
// - props: also unsets a property that is no longer bound (snabbdom leaves it),
//   so a removed binding, or an address the view refused, never keeps the
//   element's previous value;
// - style: inline styles without snabbdom's transition helpers (views never use
//   them), and without reading `window` at load, so the framework imports
//   under node.

const URL_PROPS = new Set(['href', 'src', 'action', 'formAction', 'poster']);

/** A fresh element per tag, to read a property's initial value from. */
const pristine = new Map();
function initialValue(elm, key) {
  const id = `${elm.namespaceURI} ${elm.localName}`;
  let p = pristine.get(id);
  if (!p) {
    p = elm.ownerDocument.createElementNS(elm.namespaceURI, elm.localName);
    pristine.set(id, p);
  }
  return p[key];
}

function unsetProp(elm, key) {
  if (elm.localName.includes('-')) {
    elm[key] = undefined; // a component falls back to its attribute
  } else if (Object.hasOwn(elm, key)) {
    delete elm[key];
  } else if (URL_PROPS.has(key)) {
    elm.removeAttribute(key.toLowerCase()); // an empty address would still point at the page
  } else {
    elm[key] = initialValue(elm, key);
  }
}

function updateProps(oldVnode, vnode) {
  const elm = vnode.elm;
  let oldProps = oldVnode.data.props;
  let props = vnode.data.props;
  if ((!oldProps && !props) || oldProps === props) return;
  oldProps = oldProps || {};
  props = props || {};
  for (const key in oldProps) if (!(key in props)) unsetProp(elm, key);
  for (const key in props) {
    const cur = props[key];
    if (oldProps[key] !== cur && (key !== 'value' || elm[key] !== cur)) elm[key] = cur;
  }
}

export const propsModule = { create: updateProps, update: updateProps };

function updateStyle(oldVnode, vnode) {
  const elm = vnode.elm;
  let oldStyle = oldVnode.data.style;
  let style = vnode.data.style;
  if ((!oldStyle && !style) || oldStyle === style) return;
  oldStyle = oldStyle || {};
  style = style || {};
  for (const name in oldStyle) {
    if (name in style) continue;
    if (name.startsWith('--')) elm.style.removeProperty(name);
    else elm.style[name] = '';
  }
  for (const name in style) {
    const cur = style[name];
    if (cur === oldStyle[name]) continue;
    if (name.startsWith('--')) elm.style.setProperty(name, cur);
    else elm.style[name] = cur;
  }
}

export const styleModule = { create: updateStyle, update: updateStyle };
