// tsln-grid: a grid box of one shrinkable column unless `cols` says otherwise.
import { generateSheet } from '../vocabulary/sheet.js';
import { gridColumns } from '../vocabulary/dimensions.js';
import { ANCHOR_RESET, COVERING_LINK, withBreakpoints, supports } from './base.js';
import { BoxElement, boxFamilies, SCROLLBAR_RULES, sizeDeclarations, numberDeclarations, BOX_OBSERVED } from './box.js';

const OBSERVED = [...BOX_OBSERVED, ...withBreakpoints(['cols'])];

export class TslnGrid extends BoxElement {
  static get observedAttributes() {
    return OBSERVED;
  }

  static sheetText() {
    return [
      ':host { display: grid; grid-template-columns: minmax(0, 1fr); align-content: flex-start; border: 0 solid var(--border); box-sizing: border-box; }',
      ':host([href]) { position: relative; cursor: pointer; }',
      'slot { display: contents; }',
      ANCHOR_RESET, COVERING_LINK, SCROLLBAR_RULES,
      generateSheet(boxFamilies({ show: 'grid', view: false })),
    ].join('\n');
  }

  declarationsAt(bp) {
    const get = (n) => this.getAttribute(n);
    const cols = gridColumns(get(bp ? `${bp}-cols` : 'cols'), supports);
    return {
      ...sizeDeclarations(get, bp, { grow: true }),
      ...numberDeclarations(get, bp),
      ...(cols ? { 'grid-template-columns': cols } : {}),
    };
  }
}
