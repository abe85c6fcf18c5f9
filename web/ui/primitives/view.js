// tsln-view: the flex container every view is built of, styled only through
// the attribute vocabulary.
import { generateSheet } from '../vocabulary/sheet.js';
import { directionDeclarations } from '../vocabulary/direction.js';
import { aspectRatio } from '../vocabulary/dimensions.js';
import { ANCHOR_RESET, COVERING_LINK, withBreakpoints, supports } from './base.js';
import { BoxElement, boxFamilies, SCROLLBAR_RULES, sizeDeclarations, numberDeclarations, freeDeclarations, BOX_OBSERVED } from './box.js';

const BACKGROUND_FREE = [['bgi', 'background-image'], ['bgs', 'background-size'], ['bgp', 'background-position'], ['bgr', 'background-repeat']];
const OBSERVED = [...BOX_OBSERVED, ...withBreakpoints(['d', 'ah', 'av', 'ar', 'bgi', 'bgs', 'bgp', 'bgr'])];

export class TslnView extends BoxElement {
  static get observedAttributes() {
    return OBSERVED;
  }

  static sheetText() {
    return [
      ':host { display: flex; flex-direction: column; align-self: auto; align-content: flex-start; border: 0 solid var(--border); box-sizing: border-box; }',
      ':host([href]) { position: relative; cursor: pointer; }',
      'slot { display: contents; }',
      ANCHOR_RESET, COVERING_LINK, SCROLLBAR_RULES,
      generateSheet(boxFamilies({ show: 'flex', view: true })),
    ].join('\n');
  }

  /** Declarations at one breakpoint. */
  declarationsAt(bp) {
    const get = (n) => this.getAttribute(n);
    const ar = aspectRatio(get(bp ? `${bp}-ar` : 'ar'), supports);
    return {
      ...sizeDeclarations(get, bp, { grow: true }),
      ...numberDeclarations(get, bp),
      ...directionDeclarations(get, bp),
      ...(ar ? { 'aspect-ratio': ar } : {}),
      ...freeDeclarations(get, bp, BACKGROUND_FREE),
    };
  }
}
