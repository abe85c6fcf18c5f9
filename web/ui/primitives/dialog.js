// tsln-dialog: a modal box centred over a dimmed page, driven only by its
// `open` attribute. It never closes itself: Escape and presses on the
// backdrop send `close`, and the owner removes `open`. The native dialog and
// `open` never disagree: should the engine close the dialog on its own, it is
// shown again at once.
import { acceptsValue } from '../vocabulary/dimensions.js';
import { PrimitiveElement, supports } from './base.js';
import { deepActiveElement, focusables } from '../overlay/focus.js';

export const MIN_MARGIN = 40;
export const MAX_RETRIES = 6;

const content = '::slotted([slot="content"])';

/** Marks long words of every tsln-text under `root` (light and open shadow trees). */
function textsUnder(root) {
  const out = [];
  const walk = (node) => {
    for (const el of node.children ?? []) {
      if (el.localName === 'tsln-text') out.push(el);
      if (el.shadowRoot) walk(el.shadowRoot);
      walk(el);
    }
  };
  walk(root);
  return out;
}

export class TslnDialog extends PrimitiveElement {
  static get observedAttributes() {
    return ['open', 's', 'w'];
  }

  static sheetText() {
    const side = 'var(--spacing-lg)';
    return `
:host { display: contents; }
dialog { padding: 0; border: 0; background: transparent; margin: auto; overflow-y: auto; overflow-x: hidden; scrollbar-width: none; height: 100vh; max-height: 100vh; max-width: 100vw; outline: none; color: inherit; }
dialog::-webkit-scrollbar { display: none; }
dialog::backdrop { background: rgba(0, 0, 0, 0.5); }
slot[name="content"] { display: block; margin: ${MIN_MARGIN}px 0; }
${content} { display: block; box-sizing: border-box; background: var(--background); padding: var(--spacing-lg); border: 1px solid var(--border); border-radius: var(--border-radius-md); margin: 0 ${side}; width: fit-content; max-width: calc(100vw - 2 * ${side}); animation: tsln-dialog-in 150ms cubic-bezier(0.16, 1, 0.3, 1); }
:host([s="sm"]) ${content} { width: 33vw; }
:host([s="md"]) ${content} { width: 50vw; }
:host([s="lg"]) ${content} { width: 80vw; }
:host([s="f"]) ${content} { width: 100vw; max-width: 100vw; margin-left: 0; margin-right: 0; }
@media screen and (max-width: 768px) {
  :host(:not([w])[s="sm"]) ${content}, :host(:not([w])[s="md"]) ${content}, :host(:not([w])[s="lg"]) ${content} { width: calc(100vw - 2 * ${side}); }
}
@keyframes tsln-dialog-in { from { opacity: 0; transform: scale(0.95); } to { opacity: 1; transform: none; } }
@media (prefers-reduced-motion: reduce) { ${content} { animation: none; } }
`;
  }

  constructor() {
    super();
    this.dialog = document.createElement('dialog');
    this.dialog.setAttribute('part', 'dialog');
    this.dialog.tabIndex = -1;
    this.shadowRoot.append(this.dialog);
    this.slotEl = null;
    this.marked = new Set();
    this.retries = 0;
    this.pending = 0;
    this.returnFocus = null;
    this.pressedOnBackdrop = false;
    this.resizeObserver = null;
    this.mutationObserver = null;
    this.onWindowResize = () => this.requestCentre(true);

    const onBackdrop = (e) => e.composedPath()[0] === this.dialog;
    this.dialog.addEventListener('mousedown', (e) => { this.pressedOnBackdrop = onBackdrop(e); });
    this.dialog.addEventListener('mouseup', (e) => {
      if (this.pressedOnBackdrop && onBackdrop(e) && e.button === 0) this.sendClose();
      this.pressedOnBackdrop = false;
    });
    this.dialog.addEventListener('contextmenu', (e) => {
      if (!onBackdrop(e)) return;
      e.preventDefault();
      this.sendClose();
    });
    this.dialog.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        this.escape();
      } else if (e.key === 'Tab') {
        this.keepTab(e);
      }
    });
    this.dialog.addEventListener('cancel', (e) => {
      e.preventDefault();
      this.escape();
    });
    // An engine that closes the dialog itself (Escape without fresh user input) is overruled.
    this.dialog.addEventListener('close', () => {
      if (this.isConnected && this.hasAttribute('open')) this.showNative();
    });
  }

  /**
   * One `close` per Escape: a key inside the dialog is handled (and prevented)
   * as a key, so the engine sends no cancel for it; a cancel arrives only for
   * an Escape the key handler did not see.
   */
  escape() {
    this.sendClose();
  }

  sendClose() {
    this.dispatchEvent(new CustomEvent('close', { detail: {}, bubbles: true }));
  }

  connectedCallback() {
    if (this.hasAttribute('open')) this.openDialog();
  }

  disconnectedCallback() {
    this.closeDialog({ restoreFocus: false });
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (!this.isConnected) return;
    if (name === 'open') {
      if (newValue !== null && oldValue === null) this.openDialog();
      else if (newValue === null) this.closeDialog({ restoreFocus: true });
    } else if (name === 'w') {
      this.applyWidth();
    } else if (name === 's' && this.hasAttribute('open')) {
      this.requestCentre(true);
    }
  }

  applyWidth() {
    const w = this.getAttribute('w');
    if (w !== null && acceptsValue(supports, 'width', w.trim())) this.dialog.style.width = w.trim();
    else this.dialog.style.removeProperty('width');
  }

  contentElement() {
    return this.slotEl?.assignedElements()[0] ?? null;
  }

  showNative() {
    if (!this.dialog.open) {
      try {
        this.dialog.showModal();
      } catch {
        this.dialog.show();
      }
    }
  }

  openDialog() {
    if (this.slotEl && this.dialog.open) return;
    this.returnFocus = deepActiveElement();
    this.applyWidth();
    if (!this.slotEl) {
      this.slotEl = document.createElement('slot');
      this.slotEl.name = 'content';
      this.slotEl.addEventListener('slotchange', () => {
        this.observeContent();
        this.requestCentre(true);
      });
      this.dialog.append(this.slotEl);
    }
    this.showNative();
    this.dialog.scrollTop = 0;
    window.addEventListener('resize', this.onWindowResize);
    this.markLongWords();
    this.observeContent();
    this.retries = 0;
    this.centre();
    this.focusInside();
  }

  closeDialog({ restoreFocus }) {
    this.unmarkLongWords();
    this.stopObserving();
    window.removeEventListener('resize', this.onWindowResize);
    if (this.pending) cancelAnimationFrame(this.pending);
    this.pending = 0;
    if (this.dialog.open) this.dialog.close();
    this.slotEl?.remove();
    this.slotEl = null;
    this.dialog.style.removeProperty('height');
    const back = this.returnFocus;
    this.returnFocus = null;
    if (restoreFocus && back && back.isConnected && typeof back.focus === 'function') back.focus();
  }

  focusInside() {
    const first = focusables(this.dialog)[0];
    (first ?? this.dialog).focus();
  }

  keepTab(e) {
    const list = focusables(this.dialog);
    if (list.length === 0) {
      e.preventDefault();
      this.dialog.focus();
      return;
    }
    const active = deepActiveElement();
    const i = list.indexOf(active);
    let next = null;
    if (e.shiftKey && (i <= 0)) next = list[list.length - 1];
    else if (!e.shiftKey && (i === -1 || i === list.length - 1)) next = list[0];
    if (next) {
      e.preventDefault();
      next.focus();
    }
  }

  observeContent() {
    this.stopObserving();
    const el = this.contentElement();
    if (!el) return;
    this.resizeObserver = new ResizeObserver(() => this.requestCentre(false));
    this.resizeObserver.observe(el);
    this.mutationObserver = new MutationObserver(() => {
      this.unmarkLongWords();
      this.markLongWords();
      this.requestCentre(true);
    });
    this.mutationObserver.observe(el, { childList: true, subtree: true });
  }

  stopObserving() {
    this.resizeObserver?.disconnect();
    this.mutationObserver?.disconnect();
    this.resizeObserver = null;
    this.mutationObserver = null;
  }

  markLongWords() {
    const el = this.contentElement();
    if (!el) return;
    for (const t of [el, ...textsUnder(el)].filter((n) => n.localName === 'tsln-text')) {
      if (t.hasAttribute('ellipsis') || t.hasAttribute('break-long-tokens')) continue;
      t.setAttribute('break-long-tokens', '');
      this.marked.add(t);
    }
  }

  unmarkLongWords() {
    for (const t of this.marked) t.removeAttribute('break-long-tokens');
    this.marked.clear();
  }

  /** Centres two frames from now; a newer request replaces a pending one. */
  requestCentre(resetRetries) {
    if (!this.hasAttribute('open')) return;
    if (resetRetries) this.retries = 0;
    if (this.pending) cancelAnimationFrame(this.pending);
    this.pending = requestAnimationFrame(() => {
      this.pending = requestAnimationFrame(() => {
        this.pending = 0;
        this.centre();
      });
    });
  }

  centre() {
    if (!this.slotEl || !this.hasAttribute('open')) return;
    const el = this.contentElement();
    // Layout height: the opening animation scales the box, which a bounding rectangle would include.
    const h = el ? Math.round(el.offsetHeight ?? el.getBoundingClientRect().height) : 0;
    if (!h) {
      if (this.retries < MAX_RETRIES) {
        this.retries += 1;
        this.requestCentre(false);
      }
      return;
    }
    const free = window.innerHeight - h;
    if (h >= window.innerHeight - 2 * MIN_MARGIN) {
      this.slotEl.style.margin = `${MIN_MARGIN}px 0`;
      this.dialog.style.height = '100vh';
    } else {
      const m = Math.floor(free / 2);
      this.slotEl.style.margin = `${m}px 0`;
      this.dialog.style.height = 'auto';
    }
  }
}
