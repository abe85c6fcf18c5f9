// Lines as paragraphs of the rich-text core: content to runs and back, and
// visible-text offsets to core points and back. Every function runs inside
// an editor read or update ($-prefixed, as the core requires).
//
// Offsets count the visible text: a chip counts its label, a soft break 1,
// the U+200B placeholder nothing.
import {
  $createLineBreakNode,
  $createRangeSelection,
  $createTextNode,
  $isLineBreakNode,
  $isTextNode,
  $isElementNode,
  $setSelection,
} from 'lexical';
import {
  ZERO_WIDTH_SPACE,
  getReferenceResourceId,
  getSegmentRunFormat,
  getRunSegmentFormats,
  normalizeDialogueContent,
} from '../lineContent.js';
import { $createReferenceChipNode, $isReferenceChipNode } from './referenceChipNode.js';

const FORMAT_BITS = { bold: 1, italic: 2, underline: 8 };
export const KEPT_FORMAT_MASK = FORMAT_BITS.bold | FORMAT_BITS.italic | FORMAT_BITS.underline;

function applySegmentFormat(node, segment) {
  const run = getSegmentRunFormat(segment);
  let format = 0;
  if (run.bold) format |= FORMAT_BITS.bold;
  if (run.italic) format |= FORMAT_BITS.italic;
  if (run.underline) format |= FORMAT_BITS.underline;
  node.setFormat(format);
  node.setStyle(run.style);
  return node;
}

/** The segment formats a run carries. */
export function $runFormats(node) {
  return getRunSegmentFormats({
    bold: node.hasFormat('bold'),
    italic: node.hasFormat('italic'),
    underline: node.hasFormat('underline'),
    style: node.getStyle(),
  });
}

/**
 * Runs, soft breaks and chips for a content.
 * @param {unknown} content
 * @param {(resourceId: string) => string | undefined} labelOf the target label for an id
 */
export function $createNodesFromContent(content, labelOf) {
  const nodes = [];
  for (const segment of normalizeDialogueContent(content)) {
    const resourceId = getReferenceResourceId(segment);
    if (segment.reference) {
      const label = labelOf(resourceId) ?? resourceId;
      nodes.push(applySegmentFormat($createReferenceChipNode(resourceId, label), segment));
      continue;
    }
    segment.text.split('\n').forEach((piece, i) => {
      if (i > 0) nodes.push($createLineBreakNode());
      if (piece !== '') nodes.push(applySegmentFormat($createTextNode(piece), segment));
    });
  }
  if (nodes.length === 0) nodes.push($createTextNode(ZERO_WIDTH_SPACE));
  return nodes;
}

/** Replaces a paragraph's children by the runs of a content. */
export function $setParagraphContent(paragraph, content, labelOf) {
  paragraph.clear();
  paragraph.append(...$createNodesFromContent(content, labelOf));
}

/** The content of a paragraph. */
export function $serializeParagraph(paragraph) {
  const segments = [];
  for (const child of paragraph.getChildren()) {
    if ($isReferenceChipNode(child)) {
      segments.push({ reference: { resourceId: child.getResourceId(), label: child.getReferenceLabel() }, ...$runFormats(child) });
    } else if ($isLineBreakNode(child)) {
      segments.push({ text: '\n' });
    } else if ($isTextNode(child)) {
      segments.push({ text: child.getTextContent(), ...$runFormats(child) });
    } else if ($isElementNode(child)) {
      segments.push({ text: child.getTextContent() });
    }
  }
  return normalizeDialogueContent(segments);
}

function visibleLength(node) {
  if ($isLineBreakNode(node)) return 1;
  if ($isTextNode(node)) return node.getTextContent().replaceAll(ZERO_WIDTH_SPACE, '').length;
  return node.getTextContent().length;
}

/** Visible length of a paragraph. */
export function $paragraphLength(paragraph) {
  let n = 0;
  for (const child of paragraph.getChildren()) n += visibleLength(child);
  return n;
}

/**
 * A core point as {paragraph, offset}; null when it lies outside any line.
 * @param {{getNode: () => any, offset: number, type: string}} point
 */
export function $pointToLineOffset(point) {
  const node = point.getNode();
  if ($isElementNode(node) && node.getParent()?.getType() === 'root') {
    let offset = 0;
    node.getChildren().slice(0, point.offset).forEach((c) => { offset += visibleLength(c); });
    return { paragraph: node, offset };
  }
  if (node.getType() === 'root') {
    const children = node.getChildren();
    if (children.length === 0) return null;
    if (point.offset >= children.length) {
      const last = children[children.length - 1];
      return { paragraph: last, offset: $paragraphLength(last) };
    }
    return { paragraph: children[point.offset], offset: 0 };
  }
  const paragraph = node.getTopLevelElement();
  if (paragraph === null) return null;
  let offset = 0;
  for (const child of paragraph.getChildren()) {
    if (child.is(node)) break;
    offset += visibleLength(child);
  }
  if ($isReferenceChipNode(node)) {
    offset += point.offset > 0 ? visibleLength(node) : 0;
  } else if ($isTextNode(node)) {
    offset += node.getTextContent().slice(0, point.offset).replaceAll(ZERO_WIDTH_SPACE, '').length;
  }
  return { paragraph, offset };
}

/** A core point {key, offset, type} at a visible offset of a paragraph (clamped). */
export function $lineOffsetToPoint(paragraph, offset) {
  const children = paragraph.getChildren();
  let acc = 0;
  for (let i = 0; i < children.length; i++) {
    const child = children[i];
    const length = visibleLength(child);
    if ($isTextNode(child) && !$isReferenceChipNode(child)) {
      if (offset <= acc + length) {
        const text = child.getTextContent();
        let seen = 0;
        let raw = 0;
        while (raw < text.length && seen < offset - acc) {
          if (text[raw] !== ZERO_WIDTH_SPACE) seen++;
          raw++;
        }
        return { key: child.getKey(), offset: raw, type: 'text' };
      }
    } else if (offset <= acc) {
      return { key: paragraph.getKey(), offset: i, type: 'element' };
    } else if (offset < acc + length) {
      return { key: paragraph.getKey(), offset: i + 1, type: 'element' };
    }
    acc += length;
  }
  return { key: paragraph.getKey(), offset: children.length, type: 'element' };
}

/** Removes the paragraphs after `first` up to and including `last` (all that follow when `last` is not among them). */
export function $removeParagraphsAfter(first, last) {
  let node = first.getNextSibling();
  while (node) {
    const next = node.getNextSibling();
    const done = node.is(last);
    node.remove();
    if (done) break;
    node = next;
  }
}

/** Selects visible offsets start..end of one paragraph, or from one paragraph to another. */
export function $selectLineOffsets(paragraph, start, end = start, endParagraph = paragraph) {
  const a = $lineOffsetToPoint(paragraph, Math.max(0, start));
  const b = $lineOffsetToPoint(endParagraph, Math.max(0, end));
  const selection = $createRangeSelection();
  selection.anchor.set(a.key, a.offset, a.type);
  selection.focus.set(b.key, b.offset, b.type);
  $setSelection(selection);
  return selection;
}

/** Selects a whole chip. */
export function $selectChip(chip) {
  const selection = $createRangeSelection();
  selection.anchor.set(chip.getKey(), 0, 'text');
  selection.focus.set(chip.getKey(), chip.getTextContentSize(), 'text');
  $setSelection(selection);
  return selection;
}

/** {start, end} offsets of a chip inside its paragraph. */
export function $chipOffsets(chip) {
  const paragraph = chip.getTopLevelElement();
  let start = 0;
  for (const child of paragraph.getChildren()) {
    if (child.is(chip)) break;
    start += visibleLength(child);
  }
  return { paragraph, start, end: start + visibleLength(chip) };
}
