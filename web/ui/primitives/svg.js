// tsln-svg: an icon by name, looked up in the class registry first and in the
// page's `tslnIcons` second. Markup comes only from those registries (own
// properties), never from an attribute.
import { generateSheet } from '../vocabulary/sheet.js';
import { PADDING, MARGIN, CURSOR_ATTR, TEXT_COLOUR_ATTR } from '../vocabulary/codes.js';
import { resolveDimension } from '../vocabulary/dimensions.js';
import { PrimitiveElement, supports } from './base.js';

const registry = Object.create(null);

/** Markup of an icon, or null when neither registry has it. */
export function lookupIcon(name) {
  if (typeof name !== 'string') return null;
  if (Object.hasOwn(registry, name)) return registry[name];
  const page = globalThis.tslnIcons;
  if (page && typeof page === 'object' && Object.hasOwn(page, name) && typeof page[name] === 'string') return page[name];
  return null;
}

export class TslnSvg extends PrimitiveElement {
  static get observedAttributes() {
    return ['key', 'svg', 'w', 'h', 'wh'];
  }

  /** Stores an icon in the class registry; it wins over `tslnIcons`. */
  static addIcon(name, markup) {
    registry[String(name)] = String(markup);
  }

  static get icons() {
    return registry;
  }

  static sheetText() {
    return [
      ':host { display: contents; color: var(--foreground); flex-shrink: 0; width: 24px; height: 24px; }',
      'svg { display: inline-block; box-sizing: border-box; width: inherit; height: inherit; min-width: inherit; max-width: inherit; min-height: inherit; max-height: inherit; margin: inherit; color: inherit; cursor: inherit; flex-shrink: inherit; vertical-align: middle; }',
      generateSheet([
        { codes: { ...TEXT_COLOUR_ATTR, ...MARGIN, ...CURSOR_ATTR }, bp: true, hover: true },
        { codes: PADDING, part: 'svg' },
      ]),
    ].join('\n');
  }

  connectedCallback() {
    this.render();
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (oldValue === newValue || !this.isConnected) return;
    this.render();
  }

  /** The inner SVG's box, or the element's own when nothing is shown. */
  getBoundingClientRect() {
    const svg = this.shadowRoot.querySelector('svg');
    return svg ? svg.getBoundingClientRect() : super.getBoundingClientRect();
  }

  applySize() {
    const wh = this.getAttribute('wh');
    for (const [axis, raw] of [['width', wh ?? this.getAttribute('w')], ['height', wh ?? this.getAttribute('h')]]) {
      const r = resolveDimension(raw, axis, { supports, fill: false });
      for (const p of [axis, `min-${axis}`, `max-${axis}`]) this.style.setProperty(p, r ? r.value : '');
    }
  }

  render() {
    this.applySize();
    try {
      const markup = lookupIcon(this.getAttribute('svg'));
      if (markup === this._markup && this.shadowRoot.firstChild) return;
      this._markup = markup;
      this.shadowRoot.innerHTML = markup ?? '';
    } catch (err) {
      console.error('error in tsln-svg render', err);
      this._markup = null;
      this.shadowRoot.replaceChildren();
    }
  }
}
