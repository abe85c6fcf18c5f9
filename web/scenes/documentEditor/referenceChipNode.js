// The reference chip: an atomic text run of the rich-text core whose text is
// the label of a project variable. It copies to and pastes from a span with
// data-qmw-* attributes; labels and ids only ever travel as text and
// attribute values, never as markup.
import { TextNode, $applyNodeReplacement } from 'lexical';

export const CHIP_TYPE = 'qmw-mention';

function attr(element, name) {
  const value = element.getAttribute(name);
  return value === null ? '' : value;
}

function convertChipElement(element) {
  const resourceId = attr(element, 'data-qmw-reference-resource-id') || attr(element, 'data-qmw-mention-id');
  const label = attr(element, 'data-qmw-mention-label') || element.textContent || resourceId;
  if (resourceId === '') return { node: null };
  return { node: $createReferenceChipNode(resourceId, label) };
}

export class ReferenceChipNode extends TextNode {
  __resourceId;
  __referenceLabel;

  static getType() {
    return CHIP_TYPE;
  }

  static clone(node) {
    return new ReferenceChipNode(node.__resourceId, node.__referenceLabel, node.__text, node.__key);
  }

  constructor(resourceId = '', label = '', text = label, key) {
    super(text, key);
    this.__resourceId = resourceId;
    this.__referenceLabel = label;
  }

  static importJSON(json) {
    return $createReferenceChipNode(
      String(json.resourceId ?? json.mentionId ?? ''),
      String(json.referenceLabel ?? json.mentionLabel ?? json.text ?? ''),
    ).updateFromJSON(json);
  }

  exportJSON() {
    return {
      ...super.exportJSON(),
      type: CHIP_TYPE,
      version: 1,
      resourceId: this.getLatest().__resourceId,
      referenceLabel: this.getLatest().__referenceLabel,
    };
  }

  getResourceId() {
    return this.getLatest().__resourceId;
  }

  getReferenceLabel() {
    return this.getLatest().__referenceLabel;
  }

  createDOM(config, editor) {
    const dom = super.createDOM(config, editor);
    dom.className = 'mention-chip';
    dom.contentEditable = 'false';
    dom.draggable = false;
    dom.spellcheck = false;
    dom.setAttribute('data-qmw-mention', 'true');
    dom.setAttribute('data-qmw-reference-key', this.__key);
    dom.setAttribute('data-qmw-reference-resource-id', this.__resourceId);
    dom.setAttribute('data-qmw-mention-label', this.__referenceLabel);
    dom.setAttribute('aria-label', this.__referenceLabel);
    return dom;
  }

  updateDOM(prevNode, dom, config) {
    const changed = super.updateDOM(prevNode, dom, config);
    dom.className = 'mention-chip';
    dom.setAttribute('data-qmw-reference-resource-id', this.__resourceId);
    dom.setAttribute('data-qmw-mention-label', this.__referenceLabel);
    dom.setAttribute('aria-label', this.__referenceLabel);
    return changed;
  }

  exportDOM() {
    const span = document.createElement('span');
    span.setAttribute('data-qmw-mention', 'true');
    span.setAttribute('data-qmw-reference-resource-id', this.__resourceId);
    span.setAttribute('data-qmw-mention-label', this.__referenceLabel);
    span.textContent = this.__text;
    const style = this.getStyle();
    if (style) span.setAttribute('style', style);
    return { element: span };
  }

  static importDOM() {
    return {
      span: (element) => (element.hasAttribute('data-qmw-mention') ? { conversion: convertChipElement, priority: 4 } : null),
    };
  }

  isTextEntity() {
    return true;
  }

  canInsertTextBefore() {
    return false;
  }

  canInsertTextAfter() {
    return false;
  }
}

/** A chip for a target; the label is its visible text. */
export function $createReferenceChipNode(resourceId, label) {
  const text = label === '' ? resourceId : label;
  const node = new ReferenceChipNode(resourceId, text, text).setMode('token');
  return $applyNodeReplacement(node.isDirectionless() ? node : node.toggleDirectionless());
}

export function $isReferenceChipNode(node) {
  return node instanceof ReferenceChipNode;
}
