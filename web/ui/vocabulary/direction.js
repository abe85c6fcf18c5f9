// Direction and alignment of tsln-view per breakpoint: the direction falls back
// to wider breakpoints and then to plain `d`; alignment is the breakpoint's own.
import { BREAKPOINTS } from './codes.js';

const ALIGN = { s: 'flex-start', c: 'center', e: 'flex-end' };
const DIRECTION = { h: 'row', v: 'column' };

/** Breakpoint names from `bp` outwards to the widest ('' is the default block). */
function widerFrom(bp) {
  if (bp === '') return [''];
  const names = BREAKPOINTS.map((b) => b.name);
  return [...names.slice(0, names.indexOf(bp) + 1).reverse(), ''];
}

const prefixed = (bp, name) => (bp ? `${bp}-${name}` : name);

/**
 * Declarations for direction and alignment at one breakpoint.
 * @param {(name: string) => string|null} get  attribute reader
 * @param {''|'xl'|'lg'|'md'|'sm'} bp
 * @returns {Record<string, string>}
 */
export function directionDeclarations(get, bp) {
  const out = {};
  let dir = null;
  for (const b of widerFrom(bp)) {
    const v = get(prefixed(b, 'd'));
    if (v !== null && Object.hasOwn(DIRECTION, v)) { dir = v; break; }
  }
  const own = get(prefixed(bp, 'd'));
  if (own !== null && Object.hasOwn(DIRECTION, own)) out['flex-direction'] = DIRECTION[own];
  else if (bp === '' && BREAKPOINTS.some((b) => Object.hasOwn(DIRECTION, get(`${b.name}-d`) ?? ''))) out['flex-direction'] = 'column';

  const ah = get(prefixed(bp, 'ah'));
  const av = get(prefixed(bp, 'av'));
  const row = dir === 'h';
  if (ah !== null && Object.hasOwn(ALIGN, ah)) out[row ? 'justify-content' : 'align-items'] = ALIGN[ah];
  if (av !== null && Object.hasOwn(ALIGN, av)) {
    if (row) {
      out['align-items'] = ALIGN[av];
      if (av !== 's') out['align-content'] = ALIGN[av];
    } else {
      out['justify-content'] = ALIGN[av];
    }
  }
  return out;
}
