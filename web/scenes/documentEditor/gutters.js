// The two gutters of the document editor: left rows (line number and the
// speaker's avatar) and right rows (previews of what a line changes). Rows
// are kept per line id and rebuilt only when their signature changes; only
// rows whose paragraph changed or moved are measured again, so a keystroke
// in one line of a long section measures that line (and, when its height
// changed, the lines below it).
//
// Costs: a full draw measures every paragraph once (one layout); a typing
// draw measures the edited paragraph, plus the rest only when it grew or
// shrank.

const RIGHT_ROW_RESERVE = 160;
const MIN_ROW_HEIGHT = 24;
const MIN_RIGHT_WIDTH = 24;

function el(doc, tag, className, attrs = {}) {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  for (const [name, value] of Object.entries(attrs)) node.setAttribute(name, value);
  return node;
}

function icon(doc, name, size = 24, colour) {
  const attrs = { svg: name, wh: String(size) };
  if (colour) attrs.c = colour;
  return el(doc, 'tsln-svg', 'gutter-icon', attrs);
}

function deleteOverlay(doc) {
  const wrap = el(doc, 'span', 'delete-overlay');
  wrap.append(icon(doc, 'x', 16, 'er'));
  return wrap;
}

function item(doc, kind, children, deleted) {
  const node = el(doc, 'span', 'preview-item', { 'data-preview': kind });
  node.append(...children);
  if (deleted) node.append(deleteOverlay(doc));
  return node;
}

/**
 * The preview items of a decoration, in order, as DOM nodes.
 * @param {Document} doc
 * @param {object} d decoration
 * @param {(fileId: string | undefined, o: {width: number, height: number, round?: boolean, placeholder: string}) => Element} thumbnail
 */
export function buildPreviewItems(doc, d, thumbnail) {
  const out = [];
  if (!d) return out;
  const bg = d.background;
  if (bg) {
    const parts = [];
    const hasColour = bg.colorId !== undefined;
    if (hasColour) {
      const swatch = el(doc, 'span', 'colour-swatch', { title: String(bg.colorName ?? bg.colorId) });
      swatch.style.background = typeof bg.colorHex === 'string' && /^#[0-9a-f]{3,8}$/i.test(bg.colorHex) ? bg.colorHex : 'transparent';
      if (bg.colorChangeType === 'delete') swatch.append(deleteOverlay(doc));
      parts.push(swatch);
    }
    if (bg.fileId !== undefined || !hasColour) {
      const thumb = el(doc, 'span', 'thumb-wrap');
      thumb.append(thumbnail(bg.fileId, { width: 36, height: 24, placeholder: 'image' }));
      if (bg.resourceChangeType === 'delete') thumb.append(deleteOverlay(doc));
      parts.push(thumb);
    }
    out.push(item(doc, 'background', parts, false));
  }
  const stack = (kind, group, width, height, round, placeholder) => {
    const items = Array.isArray(group.items) ? group.items : [];
    const parts = items.length === 0
      ? [thumbnail(undefined, { width: 36, height: 24, placeholder })]
      : items.map((i) => thumbnail(i.fileId, { width, height, round, placeholder }));
    const node = item(doc, kind, parts, group.changeType === 'delete');
    node.classList.add('stack');
    out.push(node);
  };
  if (d.characterSprites) stack('characterSprites', d.characterSprites, 20, 24, true, 'character');
  if (d.visual) stack('visual', d.visual, 36, 24, false, 'image');
  if (d.screenTransition) out.push(item(doc, 'screenTransition', [icon(doc, 'screen')], false));
  if (d.sectionTransition) out.push(item(doc, 'sectionTransition', [icon(doc, 'transition')], false));
  if (d.hasDialogueLayout) {
    const parts = [icon(doc, 'dialogue')];
    if (d.dialogueChangeType === 'delete') parts.push(icon(doc, 'x', 20));
    const label = el(doc, 'span', 'mode-label');
    label.textContent = d.dialogueModeLabel ?? 'ADV';
    parts.push(label);
    out.push(item(doc, 'dialogue', parts, false));
  }
  if (d.hasControl) out.push(item(doc, 'control', [icon(doc, 'control')], d.controlChangeType === 'delete'));
  if (d.bgm) out.push(item(doc, 'bgm', [icon(doc, 'music')], d.bgm.changeType === 'delete'));
  if (d.hasSfx) out.push(item(doc, 'sfx', [icon(doc, 'audio')], d.sfxChangeType === 'delete'));
  if (d.hasChoices) out.push(item(doc, 'choices', [icon(doc, 'choices')], false));
  if (d.hasConditional) out.push(item(doc, 'conditional', [icon(doc, 'settings')], false));
  if (d.hasUpdateVariable) out.push(item(doc, 'updateVariable', [icon(doc, 'variable')], false));
  if (d.hasSetNextLineConfig) out.push(item(doc, 'setNextLineConfig', [icon(doc, 'settings')], d.setNextLineConfigChangeType === 'delete'));
  return out;
}

/** The right row's signature: it is rebuilt only when this changes. */
export function rightRowSignature(d) {
  if (!d) return '';
  return JSON.stringify([
    d.background ?? null, d.characterSprites ?? null, d.visual ?? null,
    !!d.screenTransition, !!d.sectionTransition, !!d.hasDialogueLayout, !!d.hasControl, !!d.hasSfx,
    !!d.hasChoices, !!d.hasConditional, !!d.hasUpdateVariable, !!d.hasSetNextLineConfig,
    d.dialogueModeLabel ?? null, d.bgm ?? null,
    d.dialogueChangeType ?? null, d.controlChangeType ?? null, d.sfxChangeType ?? null, d.setNextLineConfigChangeType ?? null,
  ]);
}

function hasPreviews(d) {
  return !!d && !!(d.background || d.characterSprites || d.visual || d.screenTransition || d.sectionTransition || d.hasDialogueLayout
    || d.hasControl || d.bgm || d.hasSfx || d.hasChoices || d.hasConditional || d.hasUpdateVariable || d.hasSetNextLineConfig);
}

/**
 * Gutters over two container elements.
 * @param {{left: HTMLElement, right: HTMLElement, thumbnail: Function}} o
 */
export function createGutters({ left, right, thumbnail }) {
  const doc = left.ownerDocument;
  /** lineId -> {left, leftSig, right, rightSig, width, constrained, top, height, paragraph} */
  const rows = new Map();
  let rightWidth = MIN_RIGHT_WIDTH;
  let lastMaxWidth = -1;
  let lastSelected;
  let lastMode;

  function leftRow(state, lineId, signature, showNumbers, lineNumber, fileId) {
    if (!state.left) {
      state.left = el(doc, 'div', 'gutter-row');
      state.left.dataset.lineId = lineId;
      left.append(state.left);
    }
    if (state.leftSig === signature) return;
    state.leftSig = signature;
    const row = state.left;
    row.replaceChildren();
    if (showNumbers) {
      const number = el(doc, 'span', 'line-number');
      number.textContent = String(lineNumber);
      row.append(number);
    }
    const slot = el(doc, 'span', 'speaker-slot');
    if (fileId) slot.append(thumbnail(fileId, { width: 24, height: 24, round: true, placeholder: 'character' }));
    row.append(slot);
  }

  /**
   * Draws the rows.
   * @param {object} o
   * @param {Array<{lineId: string, paragraph: HTMLElement, index: number}>} o.entries lines in order
   * @param {Map<string, object>} o.decorations by line id
   * @param {boolean} o.showLineNumbers
   * @param {string} o.mode
   * @param {string | undefined} o.selectedLineId
   * @param {number} o.surfaceWidth
   * @param {number} o.leftWidth
   * @param {Set<string> | null} o.dirty line ids whose paragraph changed (null: everything)
   * @returns {{rightWidth: number, changed: boolean}}
   */
  function draw({ entries, decorations, showLineNumbers, mode, selectedLineId, surfaceWidth, leftWidth, dirty }) {
    const maxWidth = Math.max(MIN_RIGHT_WIDTH, surfaceWidth - leftWidth - RIGHT_ROW_RESERVE);
    const full = dirty === null || maxWidth !== lastMaxWidth;
    lastMaxWidth = maxWidth;
    let changed = false;
    let measureFrom = full ? 0 : Infinity;
    let measureLast = full ? entries.length : -1;
    const mark = (index) => {
      measureFrom = Math.min(measureFrom, index);
      measureLast = Math.max(measureLast, index);
    };
    const seen = new Set();

    const widthsToMeasure = [];
    const previousSelected = lastSelected;
    lastSelected = selectedLineId;
    const modeChanged = mode !== lastMode;
    lastMode = mode;
    const all = full || modeChanged;

    entries.forEach(({ lineId, paragraph }, index) => {
      if (all) seen.add(lineId);
      let state = rows.get(lineId);
      const moved = !state || state.paragraph !== paragraph || state.index !== index;
      if (!all && !moved && !(dirty && dirty.has(lineId)) && lineId !== selectedLineId && lineId !== previousSelected) return;
      if (!state) {
        state = { top: -1, height: -1, width: 0 };
        rows.set(lineId, state);
      }
      if (moved) {
        state.paragraph = paragraph;
        state.index = index;
        mark(index);
      }
      const d = decorations.get(lineId);
      const selected = lineId === selectedLineId ? 'true' : 'false';
      for (const node of [paragraph, state.left, state.right]) {
        if (!node) continue;
        if (node.dataset.selected !== selected) node.dataset.selected = selected;
        if (node.dataset.mode !== mode) node.dataset.mode = mode;
      }
      const lineNumber = d?.lineNumber ?? index + 1;
      const fresh = !state.left;
      leftRow(state, lineId, `${showLineNumbers}|${lineNumber}|${d?.characterFileId ?? ''}`, showLineNumbers, lineNumber, d?.characterFileId);
      if (fresh) {
        state.left.dataset.selected = selected;
        state.left.dataset.mode = mode;
      }

      if (!hasPreviews(d)) {
        if (state.right) {
          state.right.remove();
          state.right = null;
          state.rightSig = '';
          state.width = 0;
          changed = true;
        }
        if (paragraph.style.paddingRight !== '0px') paragraph.style.paddingRight = '0px';
      } else {
        const signature = rightRowSignature(d);
        let rebuilt = false;
        if (!state.right) {
          state.right = el(doc, 'div', 'gutter-row right-row');
          state.right.dataset.lineId = lineId;
          right.append(state.right);
        }
        if (state.rightSig !== signature) {
          state.rightSig = signature;
          state.right.replaceChildren(...buildPreviewItems(doc, d, thumbnail));
          rebuilt = true;
        }
        if (state.right.dataset.selected !== selected) state.right.dataset.selected = selected;
        if (state.right.dataset.mode !== mode) state.right.dataset.mode = mode;
        if (rebuilt || full || state.width === 0) {
          state.right.style.width = 'max-content';
          state.right.removeAttribute('data-constrained');
          widthsToMeasure.push({ state, paragraph, index });
        } else {
          const padding = `${state.width}px`;
          if (paragraph.style.paddingRight !== padding) {
            paragraph.style.paddingRight = padding;
            mark(index);
          }
        }
      }
      if (dirty && dirty.has(lineId)) mark(index);
    });

    // Widths: all reads first, then all writes, so layout runs once.
    const contentWidths = widthsToMeasure.map(({ state }) => Math.max(Math.ceil(state.right.getBoundingClientRect().width), state.right.scrollWidth));
    widthsToMeasure.forEach(({ state, paragraph, index }, i) => {
      const content = contentWidths[i];
      const width = Math.min(maxWidth, Math.max(MIN_RIGHT_WIDTH, content));
      if (content > maxWidth) state.right.dataset.constrained = 'true';
      state.right.style.width = `${width}px`;
      state.right.style.setProperty('--line-right-gutter-width', `${width}px`);
      if (state.width !== width) changed = true;
      state.width = width;
      if (paragraph.style.paddingRight !== `${width}px`) paragraph.style.paddingRight = `${width}px`;
      mark(index);
    });

    // Remove rows of lines that went (lines only go in a full draw).
    for (const [lineId, state] of all ? rows : []) {
      if (seen.has(lineId)) continue;
      state.left?.remove();
      state.right?.remove();
      rows.delete(lineId);
      changed = true;
    }

    // Measure: rows from the first changed one; stop early once a row after
    // the edited ones is found where it was.
    const moves = [];
    for (let i = measureFrom; i < entries.length; i++) {
      const { lineId, paragraph } = entries[i];
      const state = rows.get(lineId);
      const top = Math.max(0, paragraph.offsetTop);
      const height = Math.max(MIN_ROW_HEIGHT, paragraph.offsetHeight);
      if (state.top !== top || state.height !== height) moves.push([state, top, height]);
      else if (i > measureLast) break;
    }
    for (const [state, top, height] of moves) {
      state.top = top;
      state.height = height;

      for (const row of [state.left, state.right]) {
        if (!row) continue;
        row.style.top = `${top}px`;
        row.style.minHeight = `${height}px`;
      }
    }

    if (changed || all) {
      widest = MIN_RIGHT_WIDTH;
      for (const state of rows.values()) widest = Math.max(widest, state.width);
    }
    if (Math.abs(widest - rightWidth) >= 1) {
      rightWidth = widest;
      changed = true;
    }
    return { rightWidth, changed };
  }
  let widest = MIN_RIGHT_WIDTH;

  function clear() {
    for (const state of rows.values()) {
      state.left?.remove();
      state.right?.remove();
    }
    rows.clear();
    lastMaxWidth = -1;
    lastMode = undefined;
  }

  return { draw, clear, rows };
}
