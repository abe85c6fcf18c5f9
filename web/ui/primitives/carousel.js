// tsln-carousel: slotted slides in a horizontally scrolling, snapping row,
// with previous/next buttons, a pager, arrow keys and mouse dragging.
//
// The current index is the carousel's own: it moves by goTo (buttons, keys,
// the `index` attribute, drags, user scrolling) and is reflected into the
// `index` attribute; the reflected write does not move again. Slides get the
// layout through inline styles that refer to custom properties on the
// element; each slide's own inline values are saved and put back when it
// stops being a slide or the carousel disconnects.
//
// Scrolls the carousel makes itself (jumps and its animation) are not read
// back as user scrolling, so a slide whose target ties with another keeps
// being current.
import { acceptsValue } from '../vocabulary/dimensions.js';
import { SPACING } from '../vocabulary/codes.js';
import { PrimitiveElement, supports } from './base.js';
import { isSwitchOn, isPagerOn, clampIndex, targetPosition, nearestIndex, scrollDuration, easeInOut } from './carouselMath.js';

export const DRAG_THRESHOLD = 6;
export const CLICK_SWALLOW_MS = 250;

const SLIDE_PROPS = ['flex', 'width', 'min-width', 'max-width', 'box-sizing', 'scroll-snap-align', 'scroll-snap-stop'];
const NO_DRAG = 'a, button, input, select, textarea, label, summary, [contenteditable]:not([contenteditable="false"])';
const ALIGNS = ['start', 'center', 'end'];
const chevron = (d) => `<svg width="18" height="18" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="${d}"/></svg>`;

/** A dimension or spacing code as CSS, or null. */
function lengthOf(raw) {
  const v = raw === null || raw === undefined ? '' : String(raw).trim();
  if (v === '') return null;
  if (Object.hasOwn(SPACING, v)) return SPACING[v];
  if (/^-?\d+(\.\d+)?$/.test(v)) return `${v}px`;
  return acceptsValue(supports, 'width', v) ? v : null;
}

/** Slide width: full, a gap-aware fraction, or a dimension. */
function slideWidthOf(raw, gap) {
  const v = raw === null ? '' : String(raw).trim();
  if (v === '' || v === 'f') return '100%';
  const f = /^(\d+)\/(\d+)fb$/.exec(v);
  if (f) {
    const n = Number(f[1]);
    const d = Number(f[2]);
    if (n >= 1 && d >= 1 && n <= d) return n === d ? '100%' : `calc(((100% - ((${d} - 1) * ${gap})) * ${n}) / ${d})`;
    return '100%';
  }
  return lengthOf(v) ?? '100%';
}

export class TslnCarousel extends PrimitiveElement {
  static get observedAttributes() {
    return ['index', 'sw', 'sna', 'g', 'spi', 'sbh', 'snap', 'nav', 'pager'];
  }

  static sheetText() {
    return `
:host { display: block; width: 100%; }
.root { display: grid; gap: var(--spacing-md); min-width: 0; }
.shell { position: relative; min-width: 0; }
.viewport { display: flex; overflow-x: auto; overflow-y: hidden; gap: var(--tsln-carousel-gap); padding-inline: var(--tsln-carousel-edge-padding-inline);
  scroll-snap-type: var(--tsln-carousel-scroll-snap-type); scroll-behavior: var(--tsln-carousel-scroll-behavior); scroll-padding-inline: var(--tsln-carousel-scroll-padding-inline);
  scrollbar-width: none; cursor: grab; outline: none; overscroll-behavior-x: contain; box-sizing: border-box; }
.viewport::-webkit-scrollbar { display: none; }
:host([dragging]) .viewport { cursor: grabbing; user-select: none; }
.nav { position: absolute; top: 50%; transform: translateY(-50%); width: 44px; height: 44px; border-radius: 50%; border: 1px solid var(--border);
  background: var(--background); color: var(--foreground); display: flex; align-items: center; justify-content: center; padding: 0; cursor: pointer; z-index: 1; }
.nav:disabled { opacity: 0.5; cursor: default; }
.prev { left: var(--spacing-sm); }
.next { right: var(--spacing-sm); }
.nav[hidden], .controls[hidden] { display: none; }
.controls { display: flex; justify-content: center; }
.pager { display: flex; gap: var(--spacing-sm); align-items: center; }
.dot { width: 14px; height: 14px; border-radius: 50%; border: 1px solid var(--border); background: transparent; padding: 0; cursor: pointer; }
.dot.active { background: var(--foreground); transform: scale(1.2); cursor: default; }
`;
  }

  constructor() {
    super();
    this.shadowRoot.innerHTML = `<div class="root">
<div class="shell" part="viewport-shell"><div class="viewport" part="viewport" tabindex="0"><slot></slot></div>
<button type="button" class="nav prev" part="nav-button prev-button" aria-label="Previous slide">${chevron('M15 18l-6-6 6-6')}</button>
<button type="button" class="nav next" part="nav-button next-button" aria-label="Next slide">${chevron('M9 18l6-6-6-6')}</button></div>
<div class="controls" part="controls"><div class="pager" part="pager"></div></div></div>`;
    const $ = (s) => this.shadowRoot.querySelector(s);
    this.viewport = $('.viewport');
    this.slotEl = $('slot');
    this.prevButton = $('.prev');
    this.nextButton = $('.next');
    this.controls = $('.controls');
    this.pagerEl = $('.pager');
    this.slides = [];
    this.saved = new Map();
    this.current = 0;
    this.reflecting = false;
    this.animation = 0;
    this.scrollFrame = 0;
    this.resizeFrame = 0;
    this.drag = null;
    this.swallowUntil = 0;
    this.ownScroll = null;
    this.pendingIndex = null;
    this.abort = null;
    this.resizeObserver = null;
  }

  get index() {
    return this.current;
  }

  set index(v) {
    const ok = (typeof v === 'number' || (typeof v === 'string' && v.trim() !== '')) && Number.isFinite(Number(v));
    this.setAttribute('index', ok ? String(v) : '0');
  }

  get snap() {
    return isSwitchOn(this.getAttribute('snap'));
  }

  set snap(v) {
    this.setAttribute('snap', v === false || v === 'false' ? 'false' : 'true');
  }

  next() {
    this.goTo(this.current + 1);
  }

  prev() {
    this.goTo(this.current - 1);
  }

  connectedCallback() {
    this.abort = new AbortController();
    const o = { signal: this.abort.signal };
    this.slotEl.addEventListener('slotchange', () => this.slidesChanged(), o);
    this.prevButton.addEventListener('click', () => this.prev(), o);
    this.nextButton.addEventListener('click', () => this.next(), o);
    this.pagerEl.addEventListener('click', (e) => {
      const dot = e.target.closest?.('.dot');
      if (dot) this.goTo(Number(dot.dataset.index));
    }, o);
    this.viewport.addEventListener('keydown', (e) => this.onKey(e), o);
    this.viewport.addEventListener('scroll', () => this.onScroll(), { ...o, passive: true });
    this.viewport.addEventListener('pointerdown', (e) => this.onPointerDown(e), o);
    this.viewport.addEventListener('pointermove', (e) => this.onPointerMove(e), o);
    this.viewport.addEventListener('pointerup', (e) => this.onPointerUp(e), o);
    this.viewport.addEventListener('pointercancel', (e) => this.onPointerUp(e), o);
    this.viewport.addEventListener('click', (e) => {
      if (performance.now() < this.swallowUntil) {
        e.preventDefault();
        e.stopPropagation();
      }
    }, { ...o, capture: true });
    this.resizeObserver = new ResizeObserver(() => this.onResize());
    this.resizeObserver.observe(this.viewport);
    this.collectSlides();
    this.applyLayout();
    // Children the parser has not reached yet arrive with a slot change, which then goes to this index.
    if (this.slides.length) this.goTo(this.getAttribute('index') ?? 0, { behavior: 'instant' });
    else this.pendingIndex = this.getAttribute('index') ?? 0;
  }

  disconnectedCallback() {
    this.abort?.abort();
    this.abort = null;
    this.resizeObserver?.disconnect();
    this.resizeObserver = null;
    for (const f of [this.scrollFrame, this.resizeFrame]) if (f) cancelAnimationFrame(f);
    this.scrollFrame = 0;
    this.resizeFrame = 0;
    this.stopAnimation();
    this.endDrag();
    for (const s of this.slides) this.releaseSlide(s);
    this.slides = [];
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (!this.abort || oldValue === newValue) return;
    if (name === 'index') {
      if (!this.reflecting) this.goTo(newValue ?? 0, { behavior: 'smooth' });
    } else if (name === 'nav' || name === 'pager') this.updateControls();
    else this.applyLayout();
  }

  // ------------------------------------------------------------ layout

  align() {
    const a = (this.getAttribute('sna') ?? '').trim();
    return ALIGNS.includes(a) ? a : 'center';
  }

  applyLayout() {
    const gap = lengthOf(this.getAttribute('g')) ?? 'var(--spacing-md)';
    const width = slideWidthOf(this.getAttribute('sw'), gap);
    const align = this.align();
    const sbh = (this.getAttribute('sbh') ?? '').trim();
    const values = {
      '--tsln-carousel-slide-width': width,
      '--tsln-carousel-gap': gap,
      '--tsln-carousel-scroll-snap-type': this.snap ? 'x mandatory' : 'none',
      '--tsln-carousel-scroll-padding-inline': lengthOf(this.getAttribute('spi')) ?? '0px',
      '--tsln-carousel-edge-padding-inline': align === 'center' ? `max(calc((100% - (${width})) / 2), 0px)` : '0px',
      '--tsln-carousel-scroll-behavior': ['auto', 'smooth', 'instant'].includes(sbh) ? sbh : 'smooth',
      '--tsln-carousel-snap-align': align,
    };
    for (const [k, v] of Object.entries(values)) this.style.setProperty(k, v);
    for (const s of this.slides) this.styleSlide(s);
  }

  styleSlide(s) {
    if (!this.saved.has(s)) {
      this.saved.set(s, SLIDE_PROPS.map((p) => [p, s.style.getPropertyValue(p), s.style.getPropertyPriority(p)]));
    }
    s.style.setProperty('flex', '0 0 var(--tsln-carousel-slide-width)');
    s.style.setProperty('width', 'var(--tsln-carousel-slide-width)');
    s.style.setProperty('min-width', '0');
    s.style.setProperty('max-width', 'none');
    s.style.setProperty('box-sizing', 'border-box');
    s.style.setProperty('scroll-snap-align', 'var(--tsln-carousel-snap-align)');
    s.style.setProperty('scroll-snap-stop', 'always');
  }

  releaseSlide(s) {
    const saved = this.saved.get(s);
    this.saved.delete(s);
    if (saved) {
      for (const [p, v, prio] of saved) {
        if (v === '') s.style.removeProperty(p);
        else s.style.setProperty(p, v, prio);
      }
      if (s.getAttribute('style') === '') s.removeAttribute('style');
    }
    s.removeAttribute('data-tsln-carousel-active');
  }

  collectSlides() {
    const next = this.slotEl.assignedElements().filter((el) => !el.hidden);
    for (const s of this.slides) if (!next.includes(s)) this.releaseSlide(s);
    this.slides = next;
  }

  slidesChanged() {
    this.collectSlides();
    this.applyLayout();
    const index = this.pendingIndex ?? this.current;
    if (this.slides.length) this.pendingIndex = null;
    this.goTo(index, { behavior: 'instant' });
  }

  onResize() {
    if (this.resizeFrame) return;
    this.resizeFrame = requestAnimationFrame(() => {
      this.resizeFrame = 0;
      if (this.drag?.moved || this.slides.length === 0) return;
      this.goTo(this.current, { behavior: 'instant' });
    });
  }

  // ---------------------------------------------------------- positions

  metrics() {
    const cs = getComputedStyle(this.viewport);
    const px = (v) => (Number.isFinite(parseFloat(v)) ? parseFloat(v) : 0);
    return {
      viewport: this.viewport.clientWidth,
      padStart: px(cs.scrollPaddingLeft),
      padEnd: px(cs.scrollPaddingRight),
      maxScroll: this.viewport.scrollWidth - this.viewport.clientWidth,
      current: this.viewport.scrollLeft,
      origin: this.viewport.getBoundingClientRect().left - this.viewport.scrollLeft,
    };
  }

  targets() {
    const m = this.metrics();
    const align = this.align();
    return this.slides.map((s) => {
      const r = s.getBoundingClientRect();
      return targetPosition({ ...m, align, left: r.left - m.origin, width: r.width });
    });
  }

  /** Goes to a slide: clamps the index, scrolls to its position and makes it current. */
  goTo(index, { behavior = 'smooth' } = {}) {
    if (this.slides.length === 0) {
      this.becomeCurrent(0, { quiet: true });
      return;
    }
    const i = clampIndex(index, this.slides.length);
    this.scrollToPosition(this.targets()[i], behavior);
    this.becomeCurrent(i);
  }

  becomeCurrent(i, { quiet = false } = {}) {
    const changed = i !== this.current && !quiet;
    this.current = i;
    this.slides.forEach((s, n) => {
      if (n === i) s.setAttribute('data-tsln-carousel-active', 'true');
      else s.removeAttribute('data-tsln-carousel-active');
    });
    this.updateControls();
    if (this.getAttribute('index') !== String(i)) {
      this.reflecting = true;
      try {
        this.setAttribute('index', String(i));
      } finally {
        this.reflecting = false;
      }
    }
    if (changed) this.dispatchEvent(new CustomEvent('index-change', { detail: { index: i }, bubbles: true }));
  }

  /** Snapping and native smooth scrolling off (while animating or dragging) or back to the layout's. */
  freeScrolling(on) {
    if (on) {
      this.viewport.style.scrollSnapType = 'none';
      this.viewport.style.scrollBehavior = 'auto';
    } else {
      this.viewport.style.removeProperty('scroll-snap-type');
      this.viewport.style.removeProperty('scroll-behavior');
    }
  }

  jump(position) {
    this.freeScrolling(true);
    this.viewport.scrollLeft = position;
    this.ownScroll = this.viewport.scrollLeft;
    if (!this.drag?.moved) this.freeScrolling(false);
  }

  scrollToPosition(target, behavior) {
    this.stopAnimation();
    const max = Math.max(0, this.viewport.scrollWidth - this.viewport.clientWidth);
    const to = Math.min(max, Math.max(0, target));
    const from = this.viewport.scrollLeft;
    const distance = Math.abs(to - from);
    if (behavior !== 'smooth' || distance < 1) {
      this.jump(to);
      return;
    }
    const duration = scrollDuration(distance);
    const start = performance.now();
    this.freeScrolling(true);
    const step = () => {
      const t = Math.min(1, (performance.now() - start) / duration);
      this.viewport.scrollLeft = from + (to - from) * easeInOut(t);
      this.ownScroll = this.viewport.scrollLeft;
      if (t < 1) this.animation = requestAnimationFrame(step);
      else {
        this.animation = 0;
        this.freeScrolling(false);
      }
    };
    this.animation = requestAnimationFrame(step);
  }

  stopAnimation() {
    if (!this.animation) return;
    cancelAnimationFrame(this.animation);
    this.animation = 0;
    this.freeScrolling(false);
  }

  onScroll() {
    if (this.animation || this.drag?.moved || this.scrollFrame) return;
    this.scrollFrame = requestAnimationFrame(() => {
      this.scrollFrame = 0;
      if (this.animation || this.drag?.moved || this.slides.length === 0) return;
      const offset = this.viewport.scrollLeft;
      if (this.ownScroll !== null && Math.abs(offset - this.ownScroll) < 1) return;
      this.ownScroll = null;
      this.becomeCurrent(nearestIndex(this.targets(), offset));
    });
  }

  // ------------------------------------------------------- keys, drags

  onKey(e) {
    if (e.key === 'ArrowRight') {
      e.preventDefault();
      this.next();
    } else if (e.key === 'ArrowLeft') {
      e.preventDefault();
      this.prev();
    }
  }

  onPointerDown(e) {
    if (e.button !== 0 || e.pointerType !== 'mouse' || this.slides.length === 0) return;
    const inner = e.composedPath().find((n) => n instanceof Element && n.matches(NO_DRAG));
    if (inner && inner !== this.viewport) return;
    this.drag = { id: e.pointerId, x: e.clientX, scroll: this.viewport.scrollLeft, moved: false };
  }

  onPointerMove(e) {
    const d = this.drag;
    if (!d || e.pointerId !== d.id) return;
    const dx = e.clientX - d.x;
    if (!d.moved) {
      if (Math.abs(dx) <= DRAG_THRESHOLD) return;
      d.moved = true;
      // Captured only once it is a drag: a captured press would send its click to the viewport, not the slide.
      try {
        this.viewport.setPointerCapture(d.id);
      } catch {
        // the drag still works while the pointer stays over the viewport
      }
      this.stopAnimation();
      this.setAttribute('dragging', '');
      this.freeScrolling(true);
    }
    this.viewport.scrollLeft = d.scroll - dx;
  }

  onPointerUp(e) {
    const d = this.drag;
    if (!d || e.pointerId !== d.id) return;
    this.endDrag();
    if (!d.moved) return;
    this.swallowUntil = performance.now() + CLICK_SWALLOW_MS;
    const nearest = nearestIndex(this.targets(), this.viewport.scrollLeft);
    if (this.snap) this.goTo(nearest, { behavior: 'smooth' });
    else {
      this.ownScroll = this.viewport.scrollLeft;
      this.becomeCurrent(nearest);
    }
  }

  endDrag() {
    const d = this.drag;
    if (!d) return;
    this.drag = null;
    try {
      if (this.viewport.hasPointerCapture?.(d.id)) this.viewport.releasePointerCapture(d.id);
    } catch {
      // already released
    }
    if (d.moved) {
      this.removeAttribute('dragging');
      this.freeScrolling(false);
    }
  }

  // ------------------------------------------------------------ controls

  updateControls() {
    const count = this.slides.length;
    const nav = isSwitchOn(this.getAttribute('nav')) && count > 1;
    this.prevButton.hidden = !nav;
    this.nextButton.hidden = !nav;
    this.prevButton.disabled = this.current <= 0;
    this.nextButton.disabled = this.current >= count - 1;
    const pager = isPagerOn(this.getAttribute('pager')) && count > 1;
    this.controls.hidden = !pager;
    if (!pager) {
      this.pagerEl.replaceChildren();
      return;
    }
    if (this.pagerEl.children.length !== count) {
      const dots = [];
      for (let i = 0; i < count; i++) {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'dot';
        b.dataset.index = String(i);
        b.setAttribute('aria-label', `Go to slide ${i + 1}`);
        b.title = `Go to slide ${i + 1}`;
        dots.push(b);
      }
      this.pagerEl.replaceChildren(...dots);
    }
    [...this.pagerEl.children].forEach((b, i) => {
      const on = i === this.current;
      b.classList.toggle('active', on);
      b.disabled = on;
      b.setAttribute('part', on ? 'pager-button pager-button-active' : 'pager-button');
    });
  }
}
