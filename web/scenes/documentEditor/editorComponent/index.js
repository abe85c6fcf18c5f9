// qmw-scene-document-editor-lexical: the registry's component face of the raw
// scene document editor (element.js). Pages use it by tag: it passes their
// props through, re-emits the editor's events from itself and runs the
// furigana dialog through appService.
import view from './sceneDocumentEditorLexical.view.yaml';
import { defineSceneDocumentEditor } from '../element.js';

defineSceneDocumentEditor();

export { view };

export const schema = {
  componentName: 'qmw-scene-document-editor-lexical',
  propsSchema: {
    type: 'object',
    properties: {
      lines: { type: 'array', default: [] },
      lineDecorations: { type: 'array', default: [] },
      selectedLineId: { type: 'string' },
      showLineNumbers: { type: 'boolean', default: true },
      textStyles: { type: 'array', default: [] },
      mentionTargets: { type: 'array', default: [] },
    },
  },
  methods: {
    type: 'object',
    properties: {
      hardRefresh: { description: 'reloads the current lines, keeping the selection' },
      focusLine: { description: 'text mode on a line ({lineId, cursorPosition}); retries while the line is not yet known' },
      focusContainer: { description: 'block mode on the selected line' },
      scrollLineIntoView: { description: '({lineId, behavior, block, inline})' },
      applyTextFormat: { description: '({format}) bold, italic, underline or accent' },
      getLines: { description: 'the current lines' },
      getSelectedLineId: { description: 'the current selected line' },
    },
  },
};

const EMPTY = Object.freeze([]);
const list = (v) => (Array.isArray(v) ? v : EMPTY);

export function selectViewData({ props }) {
  return {
    lines: list(props.lines),
    lineDecorations: list(props.lineDecorations),
    selectedLineId: typeof props.selectedLineId === 'string' ? props.selectedLineId : undefined,
    showLineNumbers: props.showLineNumbers !== false,
    textStyles: list(props.textStyles),
    mentionTargets: list(props.mentionTargets),
  };
}

export const store = Object.freeze({ selectViewData });

const FURIGANA_FORM = Object.freeze({
  title: 'Add/edit furigana',
  fields: [
    { type: 'select', name: 'textStyleId', label: 'Text Style', required: true, clearable: false, options: '${textStyleOptions}' },
    { type: 'input-text', name: 'text', label: 'Furigana Content', required: true, placeholder: 'Enter furigana' },
  ],
  actions: {
    layout: 'split',
    buttons: [
      { id: 'cancel', label: 'Cancel', variant: 'se', align: 'left' },
      { id: 'submit', label: 'Submit', variant: 'pr', validate: true },
    ],
  },
});

/**
 * The furigana dialog for a request of the raw editor.
 * @param {{appService: {showFormDialog: Function, showAlert: Function}}} services
 * @param {HTMLElement & {applyFuriganaToSelection: Function, clearPendingRichTextSelection: Function}} editor
 * @param {{furigana?: object, defaultTextStyleId?: string, textStyles?: object[]}} detail
 */
export async function runFuriganaDialog(services, editor, detail = {}) {
  const { appService } = services;
  const options = (Array.isArray(detail.textStyles) ? detail.textStyles : [])
    .filter((s) => s && typeof s.id === 'string' && s.id !== '')
    .map((s) => ({ value: s.id, label: typeof s.name === 'string' && s.name !== '' ? s.name : s.id }));
  const warn = (message) => appService.showAlert({ title: 'Warning', message });
  if (options.length === 0) {
    editor.clearPendingRichTextSelection();
    await warn('Create a text style before adding furigana.');
    return false;
  }
  const furigana = detail.furigana && typeof detail.furigana === 'object' ? detail.furigana : {};
  const defaultStyle = [furigana.textStyleId, detail.defaultTextStyleId].find((id) => typeof id === 'string' && id !== '') ?? options[0].value;
  // Style names reach the form through its context, so they stay data.
  const answer = await appService.showFormDialog({
    form: FURIGANA_FORM,
    context: { textStyleOptions: options },
    defaultValues: { textStyleId: defaultStyle, text: typeof furigana.text === 'string' ? furigana.text : '' },
    size: 'md',
  });
  if (!answer || answer.actionId !== 'submit') {
    editor.clearPendingRichTextSelection();
    return false;
  }
  const text = typeof answer.values?.text === 'string' ? answer.values.text.trim() : '';
  const textStyleId = typeof answer.values?.textStyleId === 'string' ? answer.values.textStyleId : '';
  if (text === '' || textStyleId === '') {
    editor.clearPendingRichTextSelection();
    await warn('Furigana content and text style are required.');
    return false;
  }
  editor.applyFuriganaToSelection(text, textStyleId);
  editor.focus({ preventScroll: true });
  return true;
}

export const handlers = Object.freeze({
  handleEditorEvent(deps, payload) {
    const event = payload._event;
    event.stopPropagation();
    deps.dispatchEvent(new CustomEvent(event.type, { detail: event.detail, bubbles: true, composed: true }));
  },

  handleFuriganaDialogRequest(deps, payload) {
    const event = payload._event;
    event.stopPropagation();
    const editor = deps.refs.editor ?? event.currentTarget;
    runFuriganaDialog(deps, editor, event.detail).catch(() => editor.clearPendingRichTextSelection());
  },
});

function rawEditor(element) {
  return element.shadowRoot?.querySelector('#editor') ?? null;
}

const frame = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : queueMicrotask(fn));

export const methods = Object.freeze({
  hardRefresh() {
    rawEditor(this)?.hardRefresh();
  },

  focusLine({ lineId, cursorPosition } = {}) {
    const editor = rawEditor(this);
    if (editor?.hasLine(lineId)) return editor.focusLine(lineId, cursorPosition);
    let tries = 3;
    const retry = () => {
      if (!this.isConnected || tries-- <= 0) return;
      const raw = rawEditor(this);
      if (raw?.hasLine(lineId)) raw.focusLine(lineId, cursorPosition);
      else frame(retry);
    };
    frame(retry);
    return false;
  },

  focusContainer() {
    rawEditor(this)?.focusContainer();
  },

  scrollLineIntoView({ lineId, behavior, block, inline } = {}) {
    return rawEditor(this)?.scrollLineIntoView(lineId, { behavior, block, inline }) ?? false;
  },

  applyTextFormat({ format } = {}) {
    const editor = rawEditor(this);
    if (!editor || !editor.applyTextFormat(format)) return false;
    const emit = () => {
      if (!this.isConnected) return;
      this.dispatchEvent(new CustomEvent('scene-lines-changed', {
        detail: { lines: editor.getLinesSnapshot(), selectedLineId: editor.getSelectedLineIdSnapshot(), reason: 'text' },
        bubbles: true,
        composed: true,
      }));
    };
    queueMicrotask(emit);
    frame(emit);
    return true;
  },

  getLines() {
    return rawEditor(this)?.getLinesSnapshot() ?? [];
  },

  getSelectedLineId() {
    return rawEditor(this)?.getSelectedLineIdSnapshot();
  },
});
