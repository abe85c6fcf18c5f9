// A view's styles map → CSS text for the component's own style sheet.

function block(selector, decls, indent) {
  const lines = [`${indent}${selector} {`];
  for (const [prop, value] of Object.entries(decls)) lines.push(`${indent}  ${prop}: ${value};`);
  lines.push(`${indent}}`);
  return lines.join('\n');
}

/**
 * @param {Record<string, object>|undefined} styles selector → declarations; "@…" keys hold selector → declarations
 * @returns {string}
 */
export function stylesToCssText(styles) {
  if (!styles || typeof styles !== 'object') return '';
  const blocks = [];
  for (const [selector, value] of Object.entries(styles)) {
    if (!value || typeof value !== 'object') continue;
    if (selector.startsWith('@')) {
      const inner = [];
      for (const [sel, decls] of Object.entries(value)) {
        if (decls && typeof decls === 'object') inner.push(block(sel, decls, '  '));
      }
      blocks.push(`${selector} {\n${inner.join('\n')}${inner.length ? '\n' : ''}}`);
    } else blocks.push(block(selector, value, ''));
  }
  return blocks.join('\n');
}
