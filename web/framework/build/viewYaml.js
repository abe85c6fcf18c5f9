// Build step for views written as *.view.yaml: reads the YAML strictly,
// converts the template into its Mortise node tree and emits an ES module.
//
// YAML has traps for text-heavy templates, and each of them fails the build
// instead of silently changing a view:
// - a value starting with "!" is a tag ("Unresolved tag" warning);
// - " #" starts a comment and cuts the text before it (inline comments are
//   refused; a comment must stand on its own line, or the text be quoted);
// - ": " inside a plain key ends the key (a YAML error);
// - a repeated key (YAML keeps the last one).
// Any YAML warning fails the build as well.

import { parseDocument, Parser, LineCounter } from 'yaml';
import { parseTemplate } from '../mortise/parse.js';

export class ViewBuildError extends Error {
  constructor(message) {
    super(message);
    this.name = 'ViewBuildError';
    this.code = 'VIEW_BUILD';
  }
}

const HINTS = {
  TAG_RESOLVE_FAILED: 'a value starting with "!" is read as a YAML tag; quote it',
  BLOCK_AS_IMPLICIT_KEY: 'a ": " inside a key ends the key; quote the whole key',
  DUPLICATE_KEY: 'each key may appear once in a mapping',
};

function collectComments(node, out) {
  if (!node || typeof node !== 'object') return;
  if (Array.isArray(node)) {
    for (const n of node) collectComments(n, out);
    return;
  }
  if (node.type === 'comment' && typeof node.offset === 'number') out.push(node);
  for (const k of Object.keys(node)) if (k !== 'source' && typeof node[k] === 'object') collectComments(node[k], out);
}

/** Refuses comments that follow content on the same line. */
function checkInlineComments(text, file) {
  const lines = new LineCounter();
  const comments = [];
  for (const tok of new Parser(lines.addNewLine).parse(text)) collectComments(tok, comments);
  for (const c of comments) {
    const lineStart = text.lastIndexOf('\n', c.offset - 1) + 1;
    if (text.slice(lineStart, c.offset).trim() !== '') {
      const { line, col } = lines.linePos(c.offset);
      throw new ViewBuildError(
        `${file}:${line}:${col}: " #" starts a YAML comment here and cuts the text before it; quote the text, or put the comment on a line of its own`,
      );
    }
  }
}

/**
 * Reads a view's YAML text into its raw object (before conversion).
 * @param {string} text
 * @param {string} [file] for messages
 */
export function readViewYaml(text, file = 'view.yaml') {
  const doc = parseDocument(text, { uniqueKeys: true, prettyErrors: true, strict: true });
  const problems = [...doc.errors, ...doc.warnings];
  if (problems.length) {
    const p = problems[0];
    const hint = HINTS[p.code] ? ` (${HINTS[p.code]})` : '';
    const where = p.linePos?.[0] ? `${file}:${p.linePos[0].line}:${p.linePos[0].col}` : file;
    throw new ViewBuildError(`${where}: ${p.message.split('\n')[0]}${hint}`);
  }
  checkInlineComments(text, file);
  const raw = doc.toJS({ maxAliasCount: 100 });
  if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) throw new ViewBuildError(`${file}: a view must be a mapping with a "template" key`);
  return raw;
}

/**
 * Converts a raw view object (from YAML or JSON) into the view the framework reads.
 * @param {object} raw
 * @param {string} [file]
 */
export function compileView(raw, file = 'view') {
  if (!Object.hasOwn(raw, 'template')) throw new ViewBuildError(`${file}: a view must have a "template" key`);
  let template;
  try {
    template = parseTemplate(raw.template);
  } catch (e) {
    throw new ViewBuildError(`${file}: ${e.message}`);
  }
  const view = { template };
  if (raw.refs !== undefined) view.refs = raw.refs;
  if (raw.styles !== undefined) view.styles = raw.styles;
  return view;
}

/** YAML text → ES module text exporting the compiled view as default. */
export function viewModuleFromYaml(text, file) {
  const view = compileView(readViewYaml(text, file), file);
  return `export default ${JSON.stringify(view)};\n`;
}
