// tsln-popover: content at a point of the viewport over a transparent
// click-catching layer (none with `no-overlay`), driven only by `open`. It
// never closes itself: backdrop clicks and Escape send `close`. The container
// stays invisible until two frames after its last move.
import { PrimitiveElement } from './base.js';
import { placePopover } from '../overlay/placement.js';
import { deepActiveElement, focusables } from '../overlay/focus.js';

const CONTENT_ATTRS = [['content-w', 'w'], ['content-h', 'h'], ['content-wh', 'wh'], ['content-g', 'g'], ['content-sv', 'sv']];
const CONTENT_DEFAULTS = [['content-bgc', 'bgc', 'su'], ['content-ph', 'ph', 'sm'], ['content-pv', 'pv', 'sm']];
const BASE_STYLE = 'min-width: 200px; max-width: 400px; box-sizing: border-box;';
const MARK = 'data-tsln-popover-content';

export class TslnPopover extends PrimitiveElement {
  static get observedAttributes() {
    return ['open', 'x', 'y', 'place', 'no-overlay', 'content-style', ...CONTENT_ATTRS.map(([a]) => a), ...CONTENT_DEFAULTS.map(([a]) => a)];
  }

  static sheetText() {
    return `
:host { display: contents; }
dialog { position: fixed; left: 0; top: 0; width: 100vw; height: 100vh; max-width: 100vw; max-height: 100vh; margin: 0; padding: 0; border: 0; background: transparent; z-index: 2000; pointer-events: none; overflow: visible; outline: none; color: inherit; }
dialog::backdrop { background: transparent; pointer-events: auto; }
.container { position: fixed; left: 0; top: 0; visibility: hidden; pointer-events: auto; }
:host([positioned]) .container { visibility: visible; }
`;
  }

  constructor() {
    super();
    this.dialog = document.createElement('dialog');
    this.container = document.createElement('div');
    this.container.className = 'container';
    this.container.setAttribute('part', 'container');
    this.dialog.append(this.container);
    this.shadowRoot.append(this.dialog);
    this.slotEl = document.createElement('slot');
    this.slotEl.name = 'content';
    this.content = null;
    this.isOpen = false;
    this.frame = 0;
    this.pass = 0;
    this.openTimer = 0;
    this.observer = null;
    this.returnFocus = null;
    this.focusPending = false;

    // Clicks on the backdrop hit the dialog itself; clicks inside stay inside.
    this.dialog.addEventListener('click', (e) => {
      e.stopPropagation();
      if (e.composedPath()[0] === this.dialog) this.sendClose();
    });
    this.dialog.addEventListener('contextmenu', (e) => {
      if (e.composedPath()[0] !== this.dialog) return;
      e.preventDefault();
      this.sendClose();
    });
    this.dialog.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        this.sendClose();
      } else if (e.key === 'Tab' && !this.hasAttribute('no-overlay')) this.keepTab(e);
    });
    this.dialog.addEventListener('cancel', (e) => {
      e.preventDefault();
      this.sendClose();
    });
    this.dialog.addEventListener('close', () => {
      if (this.isConnected && this.isOpen) this.showNative();
    });
  }

  /** The positioned container (in place of the platform's popover attribute property). */
  get popover() {
    return this.container;
  }

  /** While modal, Tab and Shift+Tab wrap around the content's controls. */
  keepTab(e) {
    const list = focusables(this.container);
    const active = deepActiveElement();
    const i = list.indexOf(active);
    let next = null;
    if (list.length === 0) next = this.dialog;
    else if (e.shiftKey && i <= 0) next = list[list.length - 1];
    else if (!e.shiftKey && (i === -1 || i === list.length - 1)) next = list[0];
    if (next) {
      e.preventDefault();
      next.focus();
    }
  }

  sendClose() {
    this.dispatchEvent(new CustomEvent('close', { detail: {}, bubbles: true }));
  }

  connectedCallback() {
    if (this.hasAttribute('open')) this.openPopover();
  }

  disconnectedCallback() {
    this.closePopover(false);
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (!this.isConnected || oldValue === newValue) return;
    if (name === 'open') {
      if (newValue !== null) this.openPopover();
      else this.closePopover(true);
      return;
    }
    if (!this.isOpen) return;
    if (name === 'x' || name === 'y' || name === 'place') this.position();
    else if (name === 'no-overlay') {
      this.dialog.close();
      this.showNative();
      this.position();
    } else this.applyContentAttributes();
  }

  /** Gathers the light-DOM children into one wrapper. */
  gather() {
    let wrapper = [...this.children].find((c) => c.hasAttribute(MARK));
    if (!wrapper) {
      wrapper = document.createElement('tsln-view');
      wrapper.setAttribute(MARK, '');
      wrapper.setAttribute('part', 'content');
      for (const [a, v] of [['bgc', 'su'], ['bw', 'xs'], ['bc', 'bo'], ['br', 'md'], ['ph', 'sm'], ['pv', 'sm']]) wrapper.setAttribute(a, v);
      this.append(wrapper);
    }
    for (const node of [...this.childNodes]) {
      if (node === wrapper) continue;
      if (node.nodeType === 3 && node.textContent.trim() === '') continue;
      if (node.nodeType === 1 && node.getAttribute('slot') === 'content') node.removeAttribute('slot');
      wrapper.append(node);
    }
    this.content = wrapper;
    this.applyContentAttributes();
    if (this.isOpen || wrapper.childNodes.length) wrapper.setAttribute('slot', 'content');
  }

  applyContentAttributes() {
    const w = this.content;
    if (!w) return;
    for (const [from, to] of CONTENT_ATTRS) {
      const v = this.getAttribute(from);
      if (v === null) w.removeAttribute(to);
      else w.setAttribute(to, v);
    }
    for (const [from, to, def] of CONTENT_DEFAULTS) w.setAttribute(to, this.getAttribute(from) ?? def);
    // Appended to the wrapper's own style attribute only; the wrapper's sizes go through its checks.
    const extra = this.getAttribute('content-style');
    w.setAttribute('style', extra ? `${BASE_STYLE} ${extra}` : BASE_STYLE);
  }

  refreshContent() {
    this.gather();
    if (this.isOpen) this.position();
  }

  showNative() {
    if (this.dialog.open) return;
    if (this.hasAttribute('no-overlay')) this.dialog.show();
    else {
      try {
        this.dialog.showModal();
      } catch {
        this.dialog.show();
      }
    }
  }

  openPopover() {
    if (this.isOpen) return;
    this.gather();
    this.container.append(this.slotEl);
    this.isOpen = true;
    const noOverlay = this.hasAttribute('no-overlay');
    this.returnFocus = noOverlay ? null : deepActiveElement();
    this.observer = new ResizeObserver(() => this.position());
    this.observer.observe(this.container);
    this.observer.observe(this.content);
    if (!this.dialog.open) {
      this.openTimer = setTimeout(() => {
        this.openTimer = 0;
        if (!this.isOpen) return;
        // A popover without overlay never takes focus from the page.
        const keep = noOverlay ? deepActiveElement() : null;
        this.showNative();
        if (noOverlay) keep?.focus?.({ preventScroll: true });
        else {
          // Controls of a hidden container cannot take focus: the dialog holds it until positioned.
          this.dialog.focus();
          this.focusPending = true;
        }
      }, 0);
    }
    this.position();
  }

  closePopover(restoreFocus) {
    if (this.frame) cancelAnimationFrame(this.frame);
    this.frame = 0;
    this.pass += 1;
    if (this.openTimer) clearTimeout(this.openTimer);
    this.openTimer = 0;
    this.observer?.disconnect();
    this.observer = null;
    const wasOpen = this.isOpen;
    this.isOpen = false;
    this.focusPending = false;
    if (this.dialog.open) this.dialog.close();
    this.slotEl.remove();
    this.removeAttribute('positioned');
    const back = this.returnFocus;
    this.returnFocus = null;
    if (wasOpen && restoreFocus && back?.isConnected) back.focus();
  }

  /** Starts a positioning pass; a pending frame serves a newer request. */
  position() {
    this.removeAttribute('positioned');
    this.pass += 1;
    if (this.frame) return;
    const step = () => {
      this.frame = 0;
      if (!this.isOpen) return;
      if (!this.dialog.open) {
        this.frame = requestAnimationFrame(step);
        return;
      }
      this.gather();
      const r = this.container.getBoundingClientRect();
      const { left, top } = placePopover({
        x: this.getAttribute('x'), y: this.getAttribute('y'), place: this.getAttribute('place') ?? 'bs',
        width: r.width, height: r.height, viewportWidth: window.innerWidth, viewportHeight: window.innerHeight,
      });
      this.container.style.left = `${left}px`;
      this.container.style.top = `${top}px`;
      const mine = this.pass;
      requestAnimationFrame(() => {
        if (!this.isOpen || this.pass !== mine) return;
        this.setAttribute('positioned', '');
        if (this.focusPending) {
          this.focusPending = false;
          focusables(this.container)[0]?.focus();
        }
      });
    };
    this.frame = requestAnimationFrame(step);
  }
}
