// Class sheet generator: turns an element's attribute families into the text
// of its one shared style sheet. Blocks run default, xl, lg, md, sm so that at
// equal specificity the narrowest breakpoint that applies wins; the hover form
// of an attribute is `h-<name>`, after the breakpoint prefix (`sm-h-bgc`).
import { BREAKPOINTS } from './codes.js';

/**
 * @typedef {object} Family
 * @property {Record<string, Record<string, Record<string, string>>>} [codes]  attribute -> code -> declarations
 * @property {Record<string, Record<string, string>>} [booleans]  attribute -> declarations while present
 * @property {boolean} [bp]     breakpoint forms exist
 * @property {boolean} [hover]  hover forms exist (coded attributes only)
 * @property {string} [part]    selector of the inner part the rules style
 * @property {string} [when]    extra attribute condition on the host (`[sq]`)
 */

/** Declarations as CSS text. */
export function declarationText(decls) {
  return Object.entries(decls).map(([p, v]) => `${p}: ${v};`).join(' ');
}

const rule = (selector, decls) => `${selector} { ${declarationText(decls)} }`;

function familyRules(family, prefix, defaultPart) {
  const part = family.part ?? defaultPart;
  const tail = part ? ` ${part}` : '';
  const when = family.when ?? '';
  const out = [];
  for (const [attr, codes] of Object.entries(family.codes ?? {})) {
    for (const [code, decls] of Object.entries(codes)) {
      out.push(rule(`:host(${when}[${prefix}${attr}="${code}"])${tail}`, decls));
      if (family.hover) out.push(rule(`:host(${when}[${prefix}h-${attr}="${code}"]:hover)${tail}`, decls));
    }
  }
  for (const [attr, decls] of Object.entries(family.booleans ?? {})) out.push(rule(`:host(${when}[${prefix}${attr}])${tail}`, decls));
  return out;
}

/**
 * The attribute-driven text of a class sheet.
 * @param {Family[]} families
 * @param {{ part?: string }} [o]  default inner part for every family
 * @returns {string}
 */
export function generateSheet(families, { part = '' } = {}) {
  const blocks = [families.flatMap((f) => familyRules(f, '', part)).join('\n')];
  for (const { name, max } of BREAKPOINTS) {
    const rules = families.filter((f) => f.bp).flatMap((f) => familyRules(f, `${name}-`, part));
    if (rules.length) blocks.push(`@media screen and (max-width: ${max}px) {\n${rules.join('\n')}\n}`);
  }
  return blocks.join('\n');
}
