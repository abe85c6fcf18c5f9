// The input DOM bridge: one invisible page field (`input` or `textarea`) per
// drawn input element, laid over the element's visible part every frame, so
// that the browser does keyboard, clipboard and input-method handling. The
// bridge reports value, selection, focus and composition back through the
// element's callbacks. Values are written with `.value` and attributes with
// `setAttribute`; nothing author-supplied is ever parsed as HTML.

const ID_ATTRIBUTE = 'data-quill-graphics-input-id';

function snapshotOf(entry) {
  const { field } = entry;
  const number = (n) => (typeof n === 'number' ? n : 0);
  return {
    value: field.value,
    selectionStart: number(field.selectionStart),
    selectionEnd: number(field.selectionEnd),
    focused: field.ownerDocument.activeElement === field,
    composing: entry.composing,
  };
}

function createField(doc, id, multiline) {
  const field = doc.createElement(multiline ? 'textarea' : 'input');
  field.setAttribute(ID_ATTRIBUTE, id);
  Object.assign(field.style, {
    position: 'fixed', border: 'none', outline: 'none', margin: '0', borderRadius: '0', boxShadow: 'none',
    appearance: 'none', boxSizing: 'border-box', transformOrigin: '0 0', userSelect: 'none',
  });
  return field;
}

function configure(field, element) {
  if (field.tagName === 'INPUT') field.type = 'text';
  field.disabled = element.disabled === true;
  field.setAttribute('placeholder', element.placeholder ?? '');
  field.setAttribute('autocomplete', element.autocomplete ?? 'off');
  field.setAttribute('autocapitalize', 'off');
  field.spellcheck = false;
  const style = element.textStyle ?? {};
  const padding = element.padding ?? { top: 0, right: 0, bottom: 0, left: 0 };
  Object.assign(field.style, {
    opacity: '0', color: 'transparent', caretColor: 'transparent', background: 'transparent',
    padding: `${padding.top}px ${padding.right}px ${padding.bottom}px ${padding.left}px`,
    fontFamily: String(style.fontFamily ?? 'Arial'),
    fontSize: `${typeof style.fontSize === 'number' ? style.fontSize : 16}px`,
    fontWeight: String(style.fontWeight ?? '400'),
    textAlign: String(style.align ?? 'left'),
    lineHeight: typeof style.lineHeight === 'number' ? `${style.lineHeight}px` : 'normal',
    whiteSpace: element.multiline ? 'pre' : 'nowrap',
    overflowWrap: 'normal', resize: 'none', overflow: 'hidden', pointerEvents: 'none',
  });
  if (typeof element.maxLength === 'number') field.maxLength = element.maxLength;
  else field.removeAttribute('maxlength');
  field.tabIndex = -1;
  if (field.tagName === 'TEXTAREA') {
    field.setAttribute('wrap', 'off');
    field.rows = 1;
  }
}

/**
 * @param {{canvas: HTMLCanvasElement, renderer: {screen: {width: number, height: number}}}} app
 * @returns {{mount: Function, update: Function, focus: Function, setSelection: Function, blur: Function, unmount: Function, destroy: Function}}
 */
export function createInputDomBridge(app) {
  const doc = globalThis.document;
  const entries = new Map();
  let host = null;
  let activeId = null;
  let frame = null;

  function attachHost() {
    if (!host) {
      host = doc.createElement('div');
      host.setAttribute('data-quill-graphics-input-bridge', 'true');
      Object.assign(host.style, { position: 'fixed', left: '0', top: '0', pointerEvents: 'none', zIndex: '1000', width: '0', height: '0' });
    }
    if (!host.isConnected) (app.canvas?.parentElement ?? doc.body).append(host);
  }

  /** Page rectangle of a geometry rectangle, or null without a canvas. */
  function pageRect(g) {
    const canvas = app.canvas;
    const screen = app.renderer?.screen;
    if (!canvas || !screen?.width || !screen?.height) return null;
    const rect = canvas.getBoundingClientRect();
    const sx = rect.width / screen.width;
    const sy = rect.height / screen.height;
    return { left: rect.left + g.x * sx, top: rect.top + g.y * sy, width: g.width * sx, height: g.height * sy, sx, sy };
  }

  function position(entry) {
    const { field } = entry;
    const geometry = entry.options.getGeometry?.();
    const rect = geometry && geometry.visible ? pageRect(geometry) : null;
    if (!rect) {
      field.style.visibility = 'hidden';
      return;
    }
    const inset = geometry.clipInsets ?? { top: 0, right: 0, bottom: 0, left: 0 };
    const clipped = inset.top || inset.right || inset.bottom || inset.left;
    Object.assign(field.style, {
      visibility: 'visible', left: `${rect.left}px`, top: `${rect.top}px`, width: `${rect.width}px`, height: `${rect.height}px`,
      clipPath: clipped ? `inset(${inset.top * rect.sy}px ${inset.right * rect.sx}px ${inset.bottom * rect.sy}px ${inset.left * rect.sx}px)` : 'none',
    });
  }

  function detect(id) {
    const entry = entries.get(id);
    if (!entry) return;
    const fresh = snapshotOf(entry);
    const last = entry.snapshot;
    entry.snapshot = fresh;
    if (!last || fresh.value !== last.value) entry.callbacks.onValueChange?.(fresh);
    if (!last || fresh.selectionStart !== last.selectionStart || fresh.selectionEnd !== last.selectionEnd
      || fresh.focused !== last.focused || fresh.composing !== last.composing) entry.callbacks.onSelectionChange?.(fresh);
  }
  const detectLater = (id) => setTimeout(() => detect(id), 0);

  function listen(id, entry) {
    const { field } = entry;
    const controller = new AbortController();
    entry.listeners = controller;
    const on = (name, fn) => field.addEventListener(name, fn, { signal: controller.signal });
    const report = (name) => {
      const snapshot = snapshotOf(entry);
      entry.snapshot = snapshot;
      entry.callbacks[name]?.(snapshot);
      return snapshot;
    };
    on('focus', () => {
      clearTimeout(entry.blurTimer);
      entry.blurTimer = null;
      activeId = id;
      const snapshot = report('onFocus');
      entry.callbacks.onSelectionChange?.(snapshot);
    });
    on('blur', () => {
      if (activeId === id) activeId = null;
      clearTimeout(entry.blurTimer);
      entry.blurTimer = setTimeout(() => {
        entry.blurTimer = null;
        if (!entries.has(id)) return;
        const snapshot = snapshotOf(entry);
        entry.snapshot = snapshot;
        if (snapshot.focused) return;
        entry.callbacks.onBlur?.(snapshot);
        entry.callbacks.onSelectionChange?.(snapshot);
      }, 0);
    });
    on('input', () => detect(id));
    on('select', () => detect(id));
    on('click', () => detectLater(id));
    on('keyup', () => detectLater(id));
    on('keydown', (event) => {
      const multiline = field.tagName === 'TEXTAREA';
      if (event.key === 'Enter' && !event.isComposing && ((!multiline && !event.shiftKey) || (multiline && (event.ctrlKey || event.metaKey)))) {
        event.preventDefault();
        // A caret move still waiting for its later check is reported first,
        // so the submit carries the selection the user sees.
        detect(id);
        report('onSubmit');
      } else if (event.key === 'Escape') {
        field.blur();
      }
      detectLater(id);
    });
    on('compositionstart', () => {
      entry.composing = true;
      entry.callbacks.onSelectionChange?.(report('onCompositionStart'));
    });
    on('compositionupdate', () => {
      entry.callbacks.onSelectionChange?.(report('onCompositionUpdate'));
    });
    on('compositionend', () => {
      entry.composing = false;
      detect(id);
      report('onCompositionEnd');
    });
  }

  function tick() {
    frame = null;
    for (const [id, entry] of entries) {
      position(entry);
      detect(id);
    }
    if (entries.size > 0) frame = requestAnimationFrame(tick);
  }
  const startFrames = () => { if (frame === null) frame = requestAnimationFrame(tick); };

  /** Whether a page point lies on the canvas inside the element's visible part. */
  function onVisiblePart(entry, event) {
    if (event.target !== app.canvas) return false;
    const geometry = entry.options.getGeometry?.();
    const rect = geometry?.visible ? pageRect(geometry) : null;
    if (!rect) return false;
    const inset = geometry.clipInsets ?? { top: 0, right: 0, bottom: 0, left: 0 };
    const left = rect.left + inset.left * rect.sx;
    const top = rect.top + inset.top * rect.sy;
    const right = rect.left + rect.width - inset.right * rect.sx;
    const bottom = rect.top + rect.height - inset.bottom * rect.sy;
    return event.clientX >= left && event.clientX < right && event.clientY >= top && event.clientY < bottom;
  }

  // A press elsewhere on the page leaves the field, as it would for a real one.
  const onPagePress = (event) => {
    const entry = activeId === null ? null : entries.get(activeId);
    if (!entry) return;
    const target = event.target;
    if (target === entry.field || target?.hasAttribute?.(ID_ATTRIBUTE) || onVisiblePart(entry, event)) return;
    entry.field.blur();
  };
  // A press on a drawn field must not move the page focus off its page field
  // (the canvas is not focusable, so the browser would focus the body).
  const onMouseDown = (event) => {
    for (const entry of entries.values()) {
      if (!entry.field.disabled && onVisiblePart(entry, event)) {
        event.preventDefault();
        return;
      }
    }
  };
  doc.addEventListener('pointerdown', onPagePress, true);
  doc.addEventListener('mousedown', onMouseDown, true);

  function applyValue(entry, value) {
    if (typeof value === 'string' && entry.field.value !== value && !entry.composing) entry.field.value = value;
  }

  const bridge = {
    mount(id, options) {
      const existing = entries.get(id);
      if (existing) return bridge.update(id, options);
      const element = options?.element ?? options ?? {};
      attachHost();
      const entry = {
        field: createField(doc, id, element.multiline === true), options, callbacks: options?.callbacks ?? {},
        composing: false, blurTimer: null, snapshot: null, listeners: null,
      };
      entries.set(id, entry);
      configure(entry.field, element);
      host.append(entry.field);
      entry.field.value = options?.value ?? '';
      listen(id, entry);
      position(entry);
      entry.snapshot = snapshotOf(entry);
      startFrames();
      return entry.field;
    },

    update(id, options) {
      const entry = entries.get(id);
      if (!entry) return bridge.mount(id, options);
      const element = options?.element ?? options ?? {};
      entry.options = options;
      entry.callbacks = options?.callbacks ?? {};
      attachHost();
      const wantsTextarea = element.multiline === true;
      if (wantsTextarea !== (entry.field.tagName === 'TEXTAREA')) {
        const old = entry.field;
        const restore = snapshotOf(entry);
        entry.listeners?.abort();
        clearTimeout(entry.blurTimer);
        entry.field = createField(doc, id, wantsTextarea);
        configure(entry.field, element);
        entry.field.value = old.value;
        old.replaceWith(entry.field);
        listen(id, entry);
        if (restore.focused && !element.disabled) {
          setTimeout(() => {
            if (entries.get(id)?.field !== entry.field) return;
            entry.field.focus();
            entry.field.setSelectionRange(restore.selectionStart, restore.selectionEnd);
            detect(id);
          }, 0);
        }
      } else {
        applyValue(entry, options?.value);
        configure(entry.field, element);
      }
      position(entry);
      entry.snapshot = snapshotOf(entry);
      return entry.field;
    },

    focus(id, { selectAll = false, selectionStart, selectionEnd } = {}) {
      const entry = entries.get(id);
      if (!entry || entry.field.disabled) return;
      activeId = id;
      entry.field.focus();
      if (selectAll) entry.field.select();
      else if (selectionStart !== undefined || selectionEnd !== undefined) {
        const start = selectionStart ?? entry.field.selectionStart;
        const end = selectionEnd ?? (selectionStart !== undefined ? selectionStart : entry.field.selectionEnd);
        entry.field.setSelectionRange(start, end);
      }
      detect(id);
    },

    setSelection(id, start, end = start, { focus = false } = {}) {
      const entry = entries.get(id);
      if (!entry) return;
      if (focus) bridge.focus(id);
      entry.field.setSelectionRange(start, end);
      detect(id);
    },

    blur(id) {
      entries.get(id)?.field.blur();
    },

    unmount(id) {
      const entry = entries.get(id);
      if (!entry) return;
      entries.delete(id);
      entry.listeners?.abort();
      clearTimeout(entry.blurTimer);
      if (activeId === id) activeId = null;
      entry.field.remove();
      if (entries.size === 0) host?.remove();
    },

    destroy() {
      doc.removeEventListener('pointerdown', onPagePress, true);
      doc.removeEventListener('mousedown', onMouseDown, true);
      if (frame !== null) cancelAnimationFrame(frame);
      frame = null;
      for (const id of [...entries.keys()]) bridge.unmount(id);
      host?.remove();
      host = null;
    },
  };
  return bridge;
}
