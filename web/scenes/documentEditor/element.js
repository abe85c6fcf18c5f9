// qmw-lexical-scene-document-editor: the scene document editor. Every line of
// a section is one paragraph of one rich-text surface (the Lexical core);
// the element owns every edit and reports the section's lines after each.
//
// Identity. A line's text lives only in its paragraph; everything else of the
// line lives in a meta record keyed by the paragraph's key (lineMetaByKey),
// with lineKeyById the reverse. Splitting keeps the id on the part before the
// caret; joining keeps the upper line's; new paragraphs become new lines.
//
// Per keystroke. An update re-reads only the paragraphs the core marked
// dirty; every other line record is kept by identity (and compared by it
// first), and the gutters re-measure only rows whose paragraph changed or
// moved. A full re-read happens only on a load.
//
// Input. In text mode the element cancels the browser's default for typing,
// splitting, line breaks and deletions and performs each edit through the
// core itself; composition input and paste stay with the core. In block mode
// nothing edits text: keys work on whole lines.
//
// Shadow DOM. The editable area sits in this element's shadow root. While an
// editor is connected the document's focused-element and selection getters
// see into shadow roots (shadowSelection.js); WebKit has no
// ShadowRoot.getSelection, so there the points come from getComposedRanges.
import {
  $createParagraphNode,
  $getNodeByKey,
  $getNearestNodeFromDOMNode,
  $getRoot,
  $getSelection,
  $isRangeSelection,
  $isTextNode,
  $isLineBreakNode,
  $setSelection,
  $createRangeSelectionFromDom,
  COMMAND_PRIORITY_CRITICAL,
  COMMAND_PRIORITY_HIGH,
  KEY_ENTER_COMMAND,
  KEY_ESCAPE_COMMAND,
  PASTE_COMMAND,
  UNDO_COMMAND,
  REDO_COMMAND,
  FORMAT_TEXT_COMMAND,
  SELECTION_CHANGE_COMMAND,
  TextNode,
  createEditor,
  getDOMSelection,
  getDOMSelectionPoints,
} from 'lexical';
import { registerRichText } from '@lexical/rich-text';
import { $patchStyleText, $getSelectionStyleValueForProperty } from '@lexical/selection';
import { mergeRegister } from '@lexical/utils';
import {
  ACCENT_TEXT_COLOR,
  ZERO_WIDTH_SPACE,
  areSceneLinesEqual,
  cloneSceneLine,
  isSceneLineEqual,
  concatDialogueContents,
  createEmptyDialogueContent,
  getLineDialogueContent,
  getContentLength,
  getSegmentRunStyleProperties,
  normalizeContentText,
  normalizeSceneLines,
  setLineDialogueContent,
  setStyleTextProperties,
  splitDialogueContent,
  getRunSegmentFormats,
} from '../lineContent.js';
import { generateId } from '../../project/model/ids.js';
import {
  INPUT_FALLBACK_MS,
  LEFT_GUTTER_WITHOUT_NUMBERS,
  LEFT_GUTTER_WITH_NUMBERS,
  POINTER_DOWN_MS,
  PROGRAMMATIC_FOCUS_MS,
  createNewLineRecord,
  expandRangeOverReferences,
  findReferenceTrigger,
  haveLinesChanged,
  isPrintableKey,
  normalizeMentionTargets,
  readBlockKey,
} from './editorModel.js';
import {
  $chipOffsets,
  $createNodesFromContent,
  $paragraphLength,
  $pointToLineOffset,
  $removeParagraphsAfter,
  $selectChip,
  $selectLineOffsets,
  $serializeParagraph,
  $setParagraphContent,
  KEPT_FORMAT_MASK,
} from './paragraphs.js';
import { $isReferenceChipNode, ReferenceChipNode } from './referenceChipNode.js';
import { useShadowSelectionGetters } from './shadowSelection.js';
import { createGutters } from './gutters.js';
import { createContextMenus } from './contextMenus.js';
import { CLOSED_MENU, createReferenceMenu } from './referenceMenu.js';
import { EDITOR_CSS } from './styles.js';

export const ELEMENT_NAME = 'qmw-lexical-scene-document-editor';
const NAMESPACE = 'quillmere-lexical-scene-document-editor';

const nextFrame = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(fn, 16));
const cancelFrame = (id) => (typeof cancelAnimationFrame === 'function' ? cancelAnimationFrame(id) : clearTimeout(id));

let sheet = null;
function styleSheet() {
  if (!sheet) {
    sheet = new CSSStyleSheet();
    sheet.replaceSync(EDITOR_CSS);
  }
  return sheet;
}

/** A thumbnail: `qmw-file-image` when the shell defines it, else an image fed by the file-URL function. */
function defaultThumbnail(editor) {
  return (fileId, { width, height, round, placeholder }) => {
    const doc = editor.ownerDocument;
    if (fileId && customElements.get('qmw-file-image')) {
      const image = doc.createElement('qmw-file-image');
      image.setAttribute('file-id', fileId);
      image.setAttribute('w', String(width));
      image.setAttribute('h', String(height));
      if (round) image.setAttribute('br', 'f');
      image.className = 'thumb';
      return image;
    }
    const url = fileId && typeof editor.fileUrl === 'function' ? editor.fileUrl(fileId) : undefined;
    if (typeof url === 'string' && url !== '') {
      const img = doc.createElement('img');
      img.className = 'thumb';
      img.dataset.fileId = fileId;
      img.alt = '';
      img.width = width;
      img.height = height;
      img.src = url;
      if (round) img.dataset.round = 'true';
      return img;
    }
    const box = doc.createElement('span');
    box.className = 'thumb';
    box.style.width = `${width}px`;
    box.style.height = `${height}px`;
    if (round) box.dataset.round = 'true';
    if (fileId) box.dataset.fileId = fileId;
    const glyph = doc.createElement('tsln-svg');
    glyph.setAttribute('svg', placeholder);
    glyph.setAttribute('wh', String(Math.min(width, height) - 4));
    box.append(glyph);
    return box;
  };
}

function metaOf(line) {
  const meta = cloneSceneLine(line);
  if (typeof meta.id !== 'string' || meta.id === '') meta.id = generateId();
  return meta;
}

export class SceneDocumentEditorElement extends HTMLElement {
  constructor() {
    super();
    this._referenceMenu = createReferenceMenu(this);
    this._contextMenus = createContextMenus(this);
    this._lines = [];
    this._lineDecorations = [];
    this._decorationsById = new Map();
    this._textStyles = [];
    this._mentionTargets = [];
    this._selectedLineId = undefined;
    this._showLineNumbers = true;
    this._mode = 'block';
    this.lineMetaByKey = new Map();
    this.lineKeyById = new Map();
    this._records = new Map(); // paragraph key -> {meta, line}
    this._copies = new WeakMap();
    this._known = new WeakMap(); // frozen line given back -> the record it was found equal to
    this.isApplyingExternalLines = false;
    this.isEditorFocused = false;
    this.isComposing = false;
    this.pendingChangeReason = 'text';
    this.pendingFocusTarget = null;
    this.programmaticFocusRestoreUntil = 0;
    this.lastProgrammaticFocusTarget = null;
    this.isPointerDownInsideEditor = false;
    this._pendingTyped = null;
    this._handledBackspaceAt = -Infinity;
    this.awaitingCharacterShortcut = false;
    this.awaitingDeleteShortcut = null;
    this._menu = { ...CLOSED_MENU };
    this._chipTarget = null; // key of the chip of the open chip menu
    this._richSelection = null; // {lineId, start, end} remembered for the selection menu
    this._furiganaPending = false;
    this._selectedChipKey = null;
    this._dirtyLineIds = null;
    this._typing = null; // {key, element, height}: the paragraph typed in, laid out on its own
    this._typingUpdate = false;
    this._frame = 0;
    this._extraRenderDone = false;
    this._connected = false;
    this._built = false;
    /** @type {(fileId: string) => string | undefined} */
    this.fileUrl = undefined;
  }

  // ------------------------------------------------------------ properties

  get lines() {
    return normalizeSceneLines(this._lines);
  }

  set lines(value) {
    if (this._holdsLines(value)) return;
    const next = normalizeSceneLines(value);
    if (areSceneLinesEqual(next, this._lines)) return;
    if (!this._connected || !this.editor) {
      this._lines = next;
      return;
    }
    const sameOrder = next.length === this._lines.length && next.every((l, i) => l.id === this._lines[i].id);
    if ((this.isEditorFocused || this.isComposing) && sameOrder) {
      this._mergeExternalLineMetadata(next);
      this._scheduleRender(null);
      return;
    }
    const selection = this._readLineSelection();
    this._lines = next;
    this.loadLines(next, { restoreSelection: selection ?? undefined });
  }

  /**
   * Whether the given lines equal the current ones, index by index, without
   * copying them. A page hands back mostly the lines it was given, frozen:
   * each is compared once and then known by identity, so a keystroke's
   * render costs the lines that changed, not the section.
   */
  _holdsLines(value) {
    if (!Array.isArray(value) || value.length !== this._lines.length) return false;
    for (let i = 0; i < value.length; i += 1) {
      const given = value[i];
      const mine = this._lines[i];
      if (given === mine || this._known.get(given) === mine) continue;
      if (typeof given?.id !== 'string' || given.id === '' || !isSceneLineEqual(given, mine)) return false;
      if (Object.isFrozen(given) && Object.isFrozen(given.actions ?? Object.freeze({}))) this._known.set(given, mine);
    }
    return true;
  }

  get lineDecorations() {
    return this._lineDecorations;
  }

  set lineDecorations(value) {
    const list = Array.isArray(value) ? value : [];
    if (list === this._lineDecorations) return;
    if (this._patchDecorations(list)) return;
    const before = this._decorationsById;
    const byId = new Map();
    for (const d of list) if (d && typeof d.id === 'string' && !byId.has(d.id)) byId.set(d.id, d);
    this._lineDecorations = list;
    this._decorationsById = byId;
    // only rows whose decoration changed are drawn and measured again
    if (this._dirtyLineIds !== null && before.size > 0) {
      for (const [id, d] of byId) if (before.get(id) !== d) this._dirtyLineIds.add(id);
      for (const id of before.keys()) if (!byId.has(id)) this._dirtyLineIds.add(id);
      this._scheduleRender();
    } else {
      this._scheduleRender(null);
    }
  }

  // A keystroke's decorations are the previous list but the edited lines' entries: only those are taken.
  _patchDecorations(list) {
    const old = this._lineDecorations;
    const byId = this._decorationsById;
    if (this._dirtyLineIds === null || !Array.isArray(old) || old.length !== list.length || byId.size === 0) return false;
    const changed = [];
    for (let i = 0; i < list.length; i += 1) {
      const d = list[i];
      if (d === old[i]) continue;
      const id = d?.id;
      if (typeof id !== 'string' || old[i]?.id !== id || byId.get(id) !== old[i]) return false;
      changed.push(d);
    }
    this._lineDecorations = list;
    for (const d of changed) {
      byId.set(d.id, d);
      this._dirtyLineIds.add(d.id);
    }
    this._scheduleRender();
    return true;
  }

  get selectedLineId() {
    return this._selectedLineId;
  }

  set selectedLineId(value) {
    this._selectedLineId = typeof value === 'string' && value !== '' ? value : undefined;
    this._scheduleRender();
  }

  get showLineNumbers() {
    return this._showLineNumbers;
  }

  set showLineNumbers(value) {
    this._showLineNumbers = value !== false;
    this._scheduleRender(null);
  }

  get textStyles() {
    return this._textStyles;
  }

  set textStyles(value) {
    this._textStyles = Array.isArray(value) ? value : [];
  }

  get mentionTargets() {
    return this._mentionTargets;
  }

  set mentionTargets(value) {
    this._mentionTargets = normalizeMentionTargets(value);
  }

  get mode() {
    return this._mode;
  }

  // ------------------------------------------------------------ lifecycle

  connectedCallback() {
    this._connected = true;
    if (!this._built) this._build();
    this._releaseGetters = useShadowSelectionGetters(this.ownerDocument);
    this._startEditor();
    this.loadLines(this._lines);
    nextFrame(() => {
      if (this._connected) this.focusContainer();
    });
  }

  disconnectedCallback() {
    this._connected = false;
    cancelFrame(this._frame);
    this._frame = 0;
    clearTimeout(this._pointerTimer);
    this._unregister?.();
    this._unregister = null;
    this._removeWindowListeners?.();
    this.editor?.setRootElement(null);
    this.editor = null;
    this._releaseGetters?.();
    this._releaseGetters = null;
    this.awaitingCharacterShortcut = false;
    this.awaitingDeleteShortcut = null;
    this._pendingTyped = null;
    this._releaseTyping();
  }

  _build() {
    this._built = true;
    const root = this.attachShadow({ mode: 'open' });
    root.adoptedStyleSheets = [styleSheet()];
    const doc = this.ownerDocument;
    const surface = doc.createElement('div');
    surface.className = 'surface';
    surface.tabIndex = 0;
    const left = doc.createElement('div');
    left.className = 'gutter left';
    const right = doc.createElement('div');
    right.className = 'gutter right';
    const placeholder = doc.createElement('div');
    placeholder.className = 'placeholder';
    const editable = doc.createElement('div');
    editable.className = 'editable';
    editable.contentEditable = 'true';
    editable.setAttribute('role', 'textbox');
    editable.setAttribute('aria-multiline', 'true');
    editable.spellcheck = false;
    surface.append(left, right, placeholder, editable);
    const referenceMenu = doc.createElement('tsln-dropdown-menu');
    referenceMenu.dataset.menu = 'reference';
    const selectionMenu = doc.createElement('tsln-dropdown-menu');
    selectionMenu.dataset.menu = 'selection';
    root.append(surface, referenceMenu, selectionMenu);
    Object.assign(this, { surface, leftGutter: left, rightGutter: right, editable, referenceMenu, selectionMenu });
    this.gutters = createGutters({ left, right, thumbnail: defaultThumbnail(this) });
  }

  _startEditor() {
    const editor = createEditor({
      namespace: NAMESPACE,
      nodes: [ReferenceChipNode],
      theme: { paragraph: 'editor-paragraph', text: { bold: 'text-bold', italic: 'text-italic', underline: 'text-underline' } },
      onError: () => {},
    });
    this.editor = editor;
    editor.setRootElement(this.editable);
    const surface = this.surface;
    const on = (target, type, fn, options) => {
      target.addEventListener(type, fn, options);
      return () => target.removeEventListener(type, fn, options);
    };
    const block = (e) => { e.preventDefault(); e.stopPropagation(); };
    this._unregister = mergeRegister(
      registerRichText(editor),
      editor.registerUpdateListener((payload) => this._syncFromEditorState(payload)),
      editor.registerNodeTransform(TextNode, (node) => this._sanitizeRun(node)),
      editor.registerNodeTransform(ReferenceChipNode, (node) => this._sanitizeRun(node)),
      editor.registerCommand(UNDO_COMMAND, () => true, COMMAND_PRIORITY_CRITICAL),
      editor.registerCommand(REDO_COMMAND, () => true, COMMAND_PRIORITY_CRITICAL),
      // Enter is split by the element itself; the core's Enter never runs.
      editor.registerCommand(KEY_ENTER_COMMAND, () => true, COMMAND_PRIORITY_CRITICAL),
      editor.registerCommand(KEY_ESCAPE_COMMAND, (event) => this._onEscape(event), COMMAND_PRIORITY_HIGH),
      editor.registerCommand(PASTE_COMMAND, (event) => this._onPaste(event), COMMAND_PRIORITY_HIGH),
      editor.registerCommand(SELECTION_CHANGE_COMMAND, () => false, COMMAND_PRIORITY_HIGH),
      on(surface, 'keydown', (e) => this._onKeyDown(e), true),
      on(surface, 'beforeinput', (e) => this._onBeforeInput(e), true),
      on(surface, 'input', () => { this._pendingTyped = null; }, true),
      on(surface, 'compositionstart', () => this._setComposing(true), true),
      on(surface, 'compositionend', () => this._setComposing(false), true),
      on(surface, 'mousedown', (e) => this._onMouseDown(e), true),
      on(surface, 'mouseup', () => this._onMouseUp(), true),
      on(surface, 'dblclick', (e) => this._onMultiClick(e), true),
      on(surface, 'click', (e) => { if (e.detail >= 3) this._onMultiClick(e); }, true),
      on(surface, 'contextmenu', (e) => this._onContextMenu(e), true),
      on(surface, 'dragstart', block, true),
      on(surface, 'dragenter', block, true),
      on(surface, 'dragover', block, true),
      on(surface, 'drop', block, true),
      on(this.editable, 'focus', () => this._onFocus()),
      on(this.editable, 'blur', (e) => this._onBlur(e)),
      ...[this.referenceMenu, this.selectionMenu].flatMap((menu) => [
        on(menu, 'item-click', (e) => this._onMenuItem(menu, e)),
        on(menu, 'close', () => this._onMenuClose(menu)),
        on(menu, 'mousedown', (e) => e.preventDefault()),
      ]),
    );
    const onWindowKey = (e) => {
      if (this._mode !== 'block' || this._seenKeys?.has(e)) return;
      const path = e.composedPath ? e.composedPath() : [];
      const active = this.ownerDocument.activeElement;
      if (path.includes(this) || path.includes(this.surface) || active === this.ownerDocument.body || active === this) this._onKeyDown(e);
    };
    const win = this.ownerDocument.defaultView;
    win.addEventListener('keydown', onWindowKey, true);
    this._removeWindowListeners = () => win.removeEventListener('keydown', onWindowKey, true);
    this._seenKeys = new WeakSet();
  }

  // ------------------------------------------------------------ loading and reading

  _labelOf(resourceId) {
    return this._mentionTargets.find((t) => t.id === resourceId)?.label;
  }

  /**
   * Replaces the surface with the given lines.
   * @param {object[]} lines
   * @param {{emitChange?: boolean, restoreSelection?: {lineId: string, start?: number, end?: number}}} [o]
   */
  loadLines(lines, { emitChange = false, restoreSelection } = {}) {
    const editor = this.editor;
    if (!editor) return;
    if (!emitChange) this.isApplyingExternalLines = true;
    this._releaseTyping();
    this.lineMetaByKey.clear();
    this.lineKeyById.clear();
    this._records.clear();
    this.gutters.clear();
    const list = lines.length > 0 ? lines : [{ id: generateId(), actions: { dialogue: { content: createEmptyDialogueContent() } } }];
    editor.update(() => {
      const root = $getRoot();
      root.clear();
      let target = null;
      const wanted = restoreSelection?.lineId ?? this._selectedLineId;
      for (const line of list) {
        const paragraph = $createParagraphNode();
        paragraph.append(...$createNodesFromContent(getLineDialogueContent(line), (id) => this._labelOf(id)));
        root.append(paragraph);
        const meta = metaOf(line);
        this.lineMetaByKey.set(paragraph.getKey(), meta);
        this.lineKeyById.set(meta.id, paragraph.getKey());
        if (meta.id === wanted) target = paragraph;
      }
      const paragraph = target ?? root.getFirstChild();
      const start = restoreSelection?.start ?? 0;
      $selectLineOffsets(paragraph, start, restoreSelection?.end ?? start);
    }, { discrete: true });
    const loaded = this._lines;
    const load = (this._loadCount = (this._loadCount ?? 0) + 1);
    nextFrame(() => {
      if (load !== this._loadCount) return;
      this.isApplyingExternalLines = false;
      // keys typed before this frame (a busy machine) changed lines that no report carried: they go now
      if (!emitChange && this._connected && this._lines !== loaded && haveLinesChanged(loaded, this._lines)) {
        this._emit('scene-lines-changed', { lines: this._lines.map((l) => this._copyOf(l)), selectedLineId: this._selectedLineId, reason: 'text' });
      }
    });
  }

  hardRefresh() {
    const selection = this._readLineSelection();
    this.loadLines(this.getLinesSnapshot(), { restoreSelection: selection ?? undefined });
  }

  _mergeExternalLineMetadata(next) {
    const editor = this.editor;
    editor.getEditorState().read(() => {
      next.forEach((line) => {
        const key = this.lineKeyById.get(line.id);
        if (key === undefined) return;
        this.lineMetaByKey.set(key, metaOf(line));
        this._records.delete(key);
      });
    });
    this._lines = this._readLines(editor.getEditorState(), null).lines;
  }

  /**
   * Line records in paragraph order; only dirty paragraphs are serialised
   * again. When no paragraph came or went (same count, every dirty paragraph
   * known) the previous list is copied and only the dirty entries replaced,
   * so a keystroke costs the edited line, not the section.
   */
  _readLines(editorState, dirtyKeys) {
    const quick = dirtyKeys === null ? null : this._readDirtyLines(editorState, dirtyKeys);
    if (quick) return quick;
    return editorState.read(() => {
      const children = $getRoot().getChildren();
      const metaByKey = new Map();
      const keyById = new Map();
      const lines = new Array(children.length);
      const dirtyIds = new Set();
      const missing = [];
      children.forEach((p, i) => {
        const key = p.getKey();
        const meta = this.lineMetaByKey.get(key) ?? null;
        if (!meta) missing.push(i);
        lines[i] = meta;
      });
      for (const i of missing) {
        const before = i > 0 ? lines[i - 1] : null;
        const after = lines.slice(i + 1).find(Boolean);
        const meta = createNewLineRecord(before?.sectionId ?? after?.sectionId);
        lines[i] = meta;
      }
      children.forEach((p, i) => {
        const key = p.getKey();
        const meta = lines[i];
        metaByKey.set(key, meta);
        keyById.set(meta.id, key);
        const cached = this._records.get(key);
        if (cached && cached.meta === meta && dirtyKeys !== null && !dirtyKeys.has(key)) {
          lines[i] = cached.line;
          return;
        }
        const line = cloneSceneLine(meta);
        setLineDialogueContent(line, $serializeParagraph(p));
        this._records.set(key, { meta, line });
        lines[i] = line;
        dirtyIds.add(meta.id);
      });
      for (const key of this._records.keys()) if (!metaByKey.has(key)) this._records.delete(key);
      this.lineMetaByKey = metaByKey;
      this.lineKeyById = keyById;
      this._indexByKey = new Map(children.map((p, i) => [p.getKey(), i]));
      const selection = $getSelection();
      let selectedLineId;
      let trigger = null;
      if ($isRangeSelection(selection)) {
        const anchorTop = selection.anchor.getNode().getTopLevelElement() ?? (selection.anchor.getNode().getType() === 'root' ? children[selection.anchor.offset] : null);
        if (anchorTop) selectedLineId = metaByKey.get(anchorTop.getKey())?.id;
        trigger = this._readTrigger(selection);
      }
      return { lines, selectedLineId, trigger, dirtyIds };
    }, { editor: this.editor });
  }

  _readDirtyLines(editorState, dirtyKeys) {
    if (!this._indexByKey || this._lines.length !== this._indexByKey.size) return null;
    return editorState.read(() => {
      const root = $getRoot();
      if (root.getChildrenSize() !== this._indexByKey.size) return null;
      const touched = [];
      for (const key of dirtyKeys) {
        if (key === 'root') continue;
        const node = $getNodeByKey(key);
        if (!node || node.getParent()?.getKey() !== 'root') {
          if (node && node.getTopLevelElement()) continue;
          return null;
        }
        const index = this._indexByKey.get(key);
        if (index === undefined || !this.lineMetaByKey.has(key)) return null;
        touched.push([key, index, node]);
      }
      const lines = this._lines.slice();
      const dirtyIds = new Set();
      for (const [key, index, paragraph] of touched) {
        const meta = this.lineMetaByKey.get(key);
        const cached = this._records.get(key);
        const line = cloneSceneLine(cached?.meta === meta ? cached.line : meta);
        setLineDialogueContent(line, $serializeParagraph(paragraph));
        this._records.set(key, { meta, line });
        lines[index] = line;
        dirtyIds.add(meta.id);
      }
      const selection = $getSelection();
      let selectedLineId;
      let trigger = null;
      if ($isRangeSelection(selection)) {
        const top = selection.anchor.getNode().getTopLevelElement();
        if (top) selectedLineId = this.lineMetaByKey.get(top.getKey())?.id;
        trigger = this._readTrigger(selection);
      }
      return { lines, selectedLineId, trigger, dirtyIds, sameOrder: true, touched: touched.map(([, index]) => index) };
    }, { editor: this.editor });
  }

  _readTrigger(selection) {
    const node = selection.anchor.getNode();
    if (!$isTextNode(node) || $isReferenceChipNode(node) || selection.anchor.type !== 'text') return null;
    const before = node.getTextContent().slice(0, selection.anchor.offset);
    const found = findReferenceTrigger(before);
    if (!found) return null;
    return { nodeKey: node.getKey(), startOffset: found.startOffset, endOffset: selection.anchor.offset, query: found.query };
  }

  _syncFromEditorState({ editorState, dirtyElements, dirtyLeaves }) {
    const nothingDirty = dirtyElements.size === 0 && dirtyLeaves.size === 0;
    const dirtyKeys = this._records.size === 0 ? null : new Set();
    if (dirtyKeys) {
      for (const key of dirtyElements.keys()) dirtyKeys.add(key);
      if (dirtyLeaves.size > 0) {
        editorState.read(() => {
          for (const key of dirtyLeaves) {
            const top = $getNodeByKey(key)?.getTopLevelElement();
            if (top) dirtyKeys.add(top.getKey());
          }
        }, { editor: this.editor });
      }
    }
    if (this._typing && !this._typingUpdate && !nothingDirty && (dirtyKeys === null || dirtyKeys.has(this._typing.key) || dirtyKeys.has('root'))) {
      this._releaseTyping();
    }
    const previous = this._lines;
    const snapshot = nothingDirty && dirtyKeys
      ? { ...this._readSelectionOnly(editorState), lines: previous, dirtyIds: new Set() }
      : this._readLines(editorState, dirtyKeys);
    this._lines = snapshot.lines;
    const oldSelected = this._selectedLineId;
    if (this._mode !== 'block' || !this.lineKeyById.has(oldSelected)) this._selectedLineId = snapshot.selectedLineId ?? oldSelected;
    this._updateReferenceMenu(snapshot.trigger);
    if (this._dirtyLineIds !== null) for (const id of snapshot.dirtyIds) this._dirtyLineIds.add(id);
    if (previous.length !== snapshot.lines.length) this._dirtyLineIds = null;
    this._scheduleRender();

    if (haveLinesChanged(previous, snapshot.lines) && !this.isApplyingExternalLines) {
      const detail = {
        lines: this._reportOf(snapshot, previous),
        selectedLineId: this._selectedLineId,
        reason: this.pendingChangeReason,
      };
      // same lines in the same order: the page only needs to take these
      if (snapshot.sameOrder === true) detail.changedLineIds = [...snapshot.dirtyIds];
      if (this.pendingFocusTarget?.lineId) detail.focusTarget = { ...this.pendingFocusTarget };
      this._emit('scene-lines-changed', detail);
    }
    this.pendingFocusTarget = null;
    if (this._selectedLineId !== oldSelected && !this.isApplyingExternalLines) this._emitSelection();
    this.pendingChangeReason = 'text';
  }

  _readSelectionOnly(editorState) {
    return editorState.read(() => {
      const selection = $getSelection();
      if (!$isRangeSelection(selection)) return { selectedLineId: undefined, trigger: null };
      const top = selection.anchor.getNode().getTopLevelElement();
      return { selectedLineId: top ? this.lineMetaByKey.get(top.getKey())?.id : undefined, trigger: this._readTrigger(selection) };
    }, { editor: this.editor });
  }

  // The copies a report carries: after a keystroke the last report's list with the touched lines' copies.
  _reportOf({ lines, touched }, previous) {
    const last = this._reported;
    let copies;
    if (Array.isArray(touched) && last?.lines === previous && last.copies.length === lines.length) {
      copies = last.copies.slice();
      for (const i of touched) copies[i] = this._copyOf(lines[i]);
    } else {
      copies = lines.map((l) => this._copyOf(l));
    }
    this._reported = { lines, copies };
    return copies;
  }

  _copyOf(line) {
    let copy = this._copies.get(line);
    if (!copy) {
      copy = cloneSceneLine(line);
      this._copies.set(line, copy);
    }
    return copy;
  }

  _emit(name, detail) {
    this.dispatchEvent(new CustomEvent(name, { detail, bubbles: true, composed: false }));
  }

  _emitSelection(extra = {}) {
    const info = this._readLineSelection();
    this._emit('selected-line-changed', {
      lineId: this._selectedLineId ?? null,
      cursorPosition: this._mode === 'block' ? undefined : info?.start,
      isCollapsed: this._mode === 'block' ? false : info ? info.start === info.end && info.lineId === info.endLineId : true,
      mode: this._mode,
      ...extra,
    });
  }

  // ------------------------------------------------------------ snapshots and selection

  /**
   * The current lines: the records kept up to date by every update (no
   * paragraph is read again), as the same copies the change reports carry.
   * Readers copy before they change them.
   */
  getLinesSnapshot() {
    if (!this.editor) return normalizeSceneLines(this._lines);
    return this._readLines(this.editor.getEditorState(), new Set()).lines.map((l) => this._copyOf(l));
  }

  getSelectedLineIdSnapshot() {
    if (!this.editor) return this._selectedLineId;
    if (this._mode === 'block') return this._selectedLineId;
    return this._readSelectionOnly(this.editor.getEditorState()).selectedLineId ?? this._selectedLineId;
  }

  hasLine(lineId) {
    return typeof lineId === 'string' && this.lineKeyById.has(lineId);
  }

  /** {lineId, start, endLineId, end} of the core selection in visible offsets. */
  _readLineSelection() {
    if (!this.editor) return null;
    return this.editor.read(() => this._$lineSelection($getSelection()));
  }

  _$lineSelection(selection) {
    if (!$isRangeSelection(selection)) return null;
    const a = $pointToLineOffset(selection.anchor);
    const b = $pointToLineOffset(selection.focus);
    if (!a || !b) return null;
    const ia = a.paragraph.getIndexWithinParent();
    const ib = b.paragraph.getIndexWithinParent();
    const [first, last] = ia < ib || (ia === ib && a.offset <= b.offset) ? [a, b] : [b, a];
    return {
      lineId: this.lineMetaByKey.get(first.paragraph.getKey())?.id,
      start: first.offset,
      endLineId: this.lineMetaByKey.get(last.paragraph.getKey())?.id,
      end: last.offset,
      first,
      last,
    };
  }

  /** The selection as the browser has it, read into the core. */
  _$nativeSelection() {
    const win = this.ownerDocument.defaultView;
    const dom = getDOMSelection(win);
    if (dom) {
      try {
        const points = getDOMSelectionPoints(dom, this.editable);
        if (points.anchorNode && this.editable.contains(points.anchorNode)) {
          const selection = $createRangeSelectionFromDom(dom, this.editor);
          if (selection) {
            $setSelection(selection);
            return selection;
          }
        }
      } catch {
        // keep the core's selection
      }
    }
    return $getSelection();
  }

  _update(fn, reason) {
    if (!this.editor) return false;
    let result = false;
    this.editor.update(() => {
      if (reason) this.pendingChangeReason = reason;
      result = fn();
    }, { discrete: true });
    if (!result && reason) this.pendingChangeReason = 'text';
    return result;
  }

  _$paragraphOf(lineId) {
    const key = this.lineKeyById.get(lineId);
    return key === undefined ? null : $getNodeByKey(key);
  }

  // ------------------------------------------------------------ modes and focus

  setMode(mode) {
    if (mode === 'text-editor') return this.enterTextMode(this._selectedLineId ?? this._firstLineId(), -1);
    if (mode === 'block') return this.enterBlockMode();
    return false;
  }

  _firstLineId() {
    return this._lines[0]?.id;
  }

  enterBlockMode(lineId = this._selectedLineId, { focus = true, emit = true } = {}) {
    const id = this.hasLine(lineId) ? lineId : this._firstLineId();
    const changed = id !== this._selectedLineId || this._mode !== 'block';
    this._mode = 'block';
    this._selectedLineId = id;
    this._closeMenus();
    this._scheduleRender();
    if (focus) this.editable.focus({ preventScroll: true });
    if (changed && emit) this._emitSelection();
    return true;
  }

  enterTextMode(lineId, cursorPosition) {
    if (!this.hasLine(lineId)) return false;
    const previous = this._selectedLineId;
    const previousMode = this._mode;
    this._mode = 'text-editor';
    this._selectedLineId = lineId;
    this.programmaticFocusRestoreUntil = performance.now() + PROGRAMMATIC_FOCUS_MS;
    this.lastProgrammaticFocusTarget = { lineId, cursorPosition };
    this.editable.focus({ preventScroll: true });
    this._update(() => {
      const paragraph = this._$paragraphOf(lineId);
      if (!paragraph) return false;
      const length = $paragraphLength(paragraph);
      const pos = typeof cursorPosition === 'number' && cursorPosition >= 0 ? Math.min(cursorPosition, length) : length;
      $selectLineOffsets(paragraph, pos, pos);
      return false;
    });
    this._scheduleRender();
    if (previous !== lineId || previousMode !== 'text-editor') this._emitSelection();
    return true;
  }

  focusLine(lineId, cursorPosition) {
    if (!this.hasLine(lineId)) return false;
    this.enterTextMode(lineId, cursorPosition);
    this.scrollLineIntoView(lineId);
    return true;
  }

  focusContainer() {
    if (!this.editor) return;
    this._mode = 'block';
    if (!this.hasLine(this._selectedLineId)) this._selectedLineId = this._firstLineId();
    this._scheduleRender();
    nextFrame(() => {
      if (this._connected) this.editable.focus({ preventScroll: true });
    });
  }

  focus(options) {
    this.editable?.focus(options);
  }

  scrollLineIntoView(lineId, { behavior = 'auto', block = 'nearest', inline = 'nearest' } = {}) {
    const element = this._paragraphElement(lineId);
    element?.scrollIntoView({ behavior, block, inline });
    return !!element;
  }

  _paragraphElement(lineId) {
    const key = this.lineKeyById.get(lineId);
    return key === undefined ? null : this.editor?.getElementByKey(key) ?? null;
  }

  _lineIdOfDomNode(node) {
    if (!this.editor || !node || !this.editable.contains(node)) return undefined;
    let id;
    this.editor.read(() => {
      const top = $getNearestNodeFromDOMNode(node)?.getTopLevelElement?.();
      if (top) id = this.lineMetaByKey.get(top.getKey())?.id;
    });
    return id;
  }

  // ------------------------------------------------------------ keys

  _onKeyDown(event) {
    if (this._seenKeys.has(event)) return;
    this._seenKeys.add(event);
    if (this._mode === 'block') return this._onBlockKey(event);
    return this._onTextKey(event);
  }

  _onBlockKey(event) {
    const read = readBlockKey(event, { awaitingCharacter: this.awaitingCharacterShortcut, awaitingDeleteAt: this.awaitingDeleteShortcut });
    this.awaitingCharacterShortcut = read.awaitingCharacter;
    this.awaitingDeleteShortcut = read.awaitingDeleteAt;
    if (event.ctrlKey || event.metaKey) {
      if (['z', 'y', 'Z', 'Y'].includes(event.key)) { event.preventDefault(); event.stopPropagation(); }
      return;
    }
    if (!read.handled) return;
    event.preventDefault();
    event.stopPropagation();
    const lineId = this._selectedLineId ?? this._firstLineId();
    const move = (delta) => {
      const index = this._lines.findIndex((l) => l.id === lineId);
      const next = this._lines[Math.max(0, Math.min(this._lines.length - 1, index + delta))];
      if (!next) return;
      this._selectedLineId = next.id;
      this.scrollLineIntoView(next.id);
      this._scheduleRender();
      this._emit('selected-line-changed', { lineId: next.id, cursorPosition: undefined, isCollapsed: false, mode: 'block' });
    };
    switch (read.action) {
      case 'previous': return move(-1);
      case 'next': return move(1);
      case 'textEnd': return this.enterTextMode(lineId, -1);
      case 'textStart': return this.enterTextMode(lineId, 0);
      case 'newLineAfter': return this._emit('newLine', { lineId: lineId ?? null, position: 'after' });
      case 'newLineBefore': return this._emit('newLine', { lineId: lineId ?? null, position: 'before' });
      case 'preview': return this._emit('preview-shortcut', {});
      case 'swapUp': return this._emit('swapLine', { lineId, direction: 'up' });
      case 'swapDown': return this._emit('swapLine', { lineId, direction: 'down' });
      case 'characterShortcut': return this._emit('dialogue-character-shortcut', { lineId, shortcut: read.shortcut });
      case 'deleteLine': return this._emit('delete-line-shortcut', { lineId });
      default: return undefined;
    }
  }

  _onTextKey(event) {
    const composing = this.isComposing || event.isComposing || event.keyCode === 229;
    const stop = () => { event.preventDefault(); event.stopPropagation(); };
    if ((event.ctrlKey || event.metaKey) && ['z', 'y', 'Z', 'Y'].includes(event.key)) return stop();
    if (!['ArrowLeft', 'ArrowRight'].includes(event.key)) this._clearChipMark();
    if (composing) return undefined;
    const plain = !event.ctrlKey && !event.metaKey && !event.altKey;
    if (event.key === 'Escape') {
      if (this._menu.isOpen) { stop(); this._closeReferenceMenu(); return undefined; }
      stop();
      return this.enterBlockMode(this._selectedLineId);
    }
    if (event.key === 'Enter' && plain) {
      stop();
      if (event.shiftKey) return this.insertSoftLineBreak();
      return this.splitCurrentLine();
    }
    if (event.key === 'Backspace' && plain && !event.shiftKey) {
      stop();
      this._handledBackspaceAt = performance.now();
      return this.handleBackspaceDelete();
    }
    if (event.key === 'Delete' && plain && !event.shiftKey) {
      stop();
      return this.deleteForward();
    }
    if ((event.key === 'ArrowLeft' || event.key === 'ArrowRight') && plain && !event.shiftKey) {
      if (this._moveAroundChip(event.key === 'ArrowLeft' ? -1 : 1)) stop();
      return undefined;
    }
    if ((event.key === 'ArrowUp' || event.key === 'ArrowDown') && plain) {
      this._followCaretLine(4);
      return undefined;
    }
    if (plain && isPrintableKey(event.key) && !event.defaultPrevented) {
      const typed = { key: event.key, at: performance.now() };
      this._pendingTyped = typed;
      setTimeout(() => {
        if (this._pendingTyped === typed && this._connected && this._mode === 'text-editor') {
          this._pendingTyped = null;
          this.insertPlainText(typed.key);
        }
      }, 0);
    }
    return undefined;
  }

  _followCaretLine(frames) {
    const start = this._selectedLineId;
    const check = (left) => {
      if (!this._connected) return;
      const id = this._readSelectionOnly(this.editor.getEditorState()).selectedLineId;
      if (id && id !== start) {
        this._selectedLineId = id;
        this._scheduleRender();
        this._emitSelection();
        return;
      }
      if (left > 1) nextFrame(() => check(left - 1));
    };
    nextFrame(() => check(frames));
  }

  _onBeforeInput(event) {
    const type = event.inputType;
    if (this._mode === 'block') {
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    const handle = () => { event.preventDefault(); event.stopPropagation(); };
    switch (type) {
      case 'historyUndo':
      case 'historyRedo':
      case 'insertFromDrop':
      case 'deleteByDrag':
        return handle();
      case 'insertText':
      case 'insertReplacementText': {
        if (this.isComposing || event.isComposing) return undefined;
        handle();
        let text = event.data ?? event.dataTransfer?.getData('text/plain') ?? null;
        if ((text === null || text === '') && this._pendingTyped && performance.now() - this._pendingTyped.at <= INPUT_FALLBACK_MS) text = this._pendingTyped.key;
        this._pendingTyped = null;
        if (text) this.insertPlainText(text);
        return undefined;
      }
      case 'insertParagraph':
        handle();
        // Enter while composing only ends the composition.
        if (this.isComposing || event.isComposing) return undefined;
        return this.splitCurrentLine();
      case 'insertLineBreak':
        handle();
        if (this.isComposing || event.isComposing) return undefined;
        return this.insertSoftLineBreak();
      case 'deleteContentBackward':
        handle();
        if (performance.now() - this._handledBackspaceAt <= INPUT_FALLBACK_MS) {
          this._handledBackspaceAt = -Infinity;
          return undefined;
        }
        return this.handleBackspaceDelete();
      case 'deleteContentForward':
        handle();
        return this.deleteForward();
      case 'deleteByCut':
        handle();
        return this._deleteSelectedRange();
      default:
        return undefined;
    }
  }

  _setComposing(value) {
    if (this.isComposing === value) return;
    this.isComposing = value;
    this._emit('composition-state-changed', { isComposing: value });
  }

  _onEscape() {
    if (this._menu.isOpen) {
      this._closeReferenceMenu();
      return true;
    }
    return false;
  }

  // ------------------------------------------------------------ edits

  /** Content of a paragraph, and writing it back. */
  _$content(paragraph) {
    return $serializeParagraph(paragraph);
  }

  _$setContent(paragraph, content) {
    $setParagraphContent(paragraph, content, (id) => this._labelOf(id));
  }

  /**
   * Removes a selection that spans lines: the first line keeps its id and
   * gets its text before the start followed by the last line's text after
   * the end.
   */
  _$deleteLineRange(info) {
    const { first, last } = info;
    const head = splitDialogueContent(this._$content(first.paragraph), first.offset).before;
    const tail = splitDialogueContent(this._$content(last.paragraph), last.offset).after;
    $removeParagraphsAfter(first.paragraph, last.paragraph);
    this._$setContent(first.paragraph, concatDialogueContents(head, tail));
    $selectLineOffsets(first.paragraph, first.offset);
    this.pendingFocusTarget = { lineId: info.lineId, cursorPosition: first.offset, skipPageRestore: true };
  }

  _$spansLines(info) {
    return !!info && !info.first.paragraph.is(info.last.paragraph);
  }

  // Typing over a selection of several lines first deletes them, as a structure change; the range selection left, or null.
  _$selectionOverOneLine() {
    const selection = this._$nativeSelection();
    if (!$isRangeSelection(selection)) return null;
    const info = this._$lineSelection(selection);
    if (this._$spansLines(info)) {
      this._$deleteLineRange(info);
      this.pendingChangeReason = 'structure';
    }
    const current = $getSelection();
    return $isRangeSelection(current) ? current : null;
  }

  insertPlainText(text) {
    const clean = normalizeContentText(text);
    if (clean === '') return false;
    let typedKey = null;
    this._typingUpdate = true;
    const done = this._update(() => {
      let current = this._$selectionOverOneLine();
      if (!current) return false;
      const anchor = current.anchor.getNode();
      const paragraph = anchor.getTopLevelElement();
      // text added at a caret never makes a paragraph shorter: it may stay laid out on its own
      if (paragraph !== null && current.isCollapsed() && this._typing?.key === paragraph.getKey()) typedKey = paragraph.getKey();
      else if (this._typing) this._releaseTyping();
      const emptyLine = current.isCollapsed() && paragraph !== null && $paragraphLength(paragraph) === 0;
      if ($isTextNode(anchor) && !$isReferenceChipNode(anchor) && anchor.getTextContent().includes(ZERO_WIDTH_SPACE)) {
        const raw = anchor.getTextContent();
        const at = raw.slice(0, current.anchor.offset).replaceAll(ZERO_WIDTH_SPACE, '').length;
        anchor.setTextContent(raw.replaceAll(ZERO_WIDTH_SPACE, ''));
        if (emptyLine) {
          anchor.setFormat(0);
          anchor.setStyle('');
        }
        anchor.select(at, at);
        current = $getSelection();
      }
      if (emptyLine) {
        current.format = 0;
        current.style = '';
      }
      if (clean.includes('\n')) current.insertRawText(clean);
      else current.insertText(clean);
      if (paragraph !== null && current.isCollapsed() && typedKey === null) typedKey = paragraph.getKey();
      return true;
    });
    this._typingUpdate = false;
    if (done && typedKey !== null) this._holdTyping(typedKey);
    return done;
  }

  /**
   * The paragraph being typed in gets its own layout (size and layout containment at its
   * natural height), so a keystroke lays out that paragraph, not the section. It keeps it
   * while only text is added at the caret; it is released (natural height again) when
   * anything else changes it, when it would grow, and when another paragraph is typed in.
   */
  _holdTyping(key) {
    if (this._typing?.key === key && this._typing.element === this.editor?.getElementByKey(key)) return;
    this._releaseTyping();
    const element = this.editor?.getElementByKey(key);
    if (!element) return;
    const height = element.offsetHeight;
    if (!(height > 0)) return;
    element.style.height = `${height}px`;
    element.dataset.qmwTyping = 'true';
    this._typing = { key, element, height };
  }

  _releaseTyping() {
    const typing = this._typing;
    if (!typing) return;
    this._typing = null;
    typing.element.style.removeProperty('height');
    delete typing.element.dataset.qmwTyping;
  }

  // In rAF, before the gutters measure: a typed paragraph whose text no longer fits is released.
  _checkTyping() {
    const typing = this._typing;
    if (!typing) return;
    if (this.editor?.getElementByKey(typing.key) !== typing.element || typing.element.scrollHeight > typing.height) this._releaseTyping();
  }

  insertSoftLineBreak() {
    return this._update(() => {
      const current = this._$selectionOverOneLine();
      if (!current) return false;
      current.insertLineBreak();
      return true;
    });
  }

  splitCurrentLine() {
    let newLineId = null;
    let tailText = '';
    const done = this._update(() => {
      const selection = this._$nativeSelection();
      const info = this._$lineSelection(selection);
      if (!info) return false;
      const { first, last } = info;
      const head = splitDialogueContent(this._$content(first.paragraph), first.offset).before;
      const tail = splitDialogueContent(this._$content(last.paragraph), last.offset).after;
      if (!first.paragraph.is(last.paragraph)) $removeParagraphsAfter(first.paragraph, last.paragraph);
      this._$setContent(first.paragraph, head);
      const paragraph = $createParagraphNode();
      this._$setContent(paragraph, tail);
      first.paragraph.insertAfter(paragraph);
      tailText = paragraph.getTextContent();
      const meta = createNewLineRecord(this.lineMetaByKey.get(first.paragraph.getKey())?.sectionId);
      this.lineMetaByKey.set(paragraph.getKey(), meta);
      newLineId = meta.id;
      $selectLineOffsets(paragraph, 0);
      this.pendingFocusTarget = { lineId: meta.id, cursorPosition: 0 };
      return true;
    }, 'structure');
    if (!done || !newLineId) return false;
    this._selectedLineId = newLineId;
    this._emit('selected-line-changed', { lineId: newLineId, cursorPosition: 0, isCollapsed: true, mode: 'text-editor' });
    nextFrame(() => {
      if (!this._connected || !this.hasLine(newLineId)) return;
      // a key typed before this frame (a busy machine) has already moved the caret on: it stays there
      const typed = this.editor.read(() => (this._$paragraphOf(newLineId)?.getTextContent() ?? tailText) !== tailText);
      if (typed) return;
      this._update(() => {
        const p = this._$paragraphOf(newLineId);
        if (p) $selectLineOffsets(p, 0);
        return false;
      });
      this.scrollLineIntoView(newLineId);
      this.editable.focus({ preventScroll: true });
      if (this._deepActive() === this.editable) this._emit('selected-line-changed', { lineId: newLineId, cursorPosition: 0, isCollapsed: true, mode: 'text-editor' });
    });
    return true;
  }

  _deepActive() {
    return this.shadowRoot?.activeElement ?? null;
  }

  /** Deletes start..end of one line, widened over chips, caret at the start. */
  _$deleteInLine(paragraph, start, end) {
    const content = this._$content(paragraph);
    const [a, b] = expandRangeOverReferences(content, start, end);
    const { before, after } = splitDialogueContent(content, a, b);
    this._$setContent(paragraph, concatDialogueContents(before, after));
    $selectLineOffsets(paragraph, a);
    return true;
  }

  handleBackspaceDelete() {
    let joinedInto = null;
    const done = this._update(() => {
      const selection = this._$nativeSelection();
      const info = this._$lineSelection(selection);
      if (info) {
        if (this._$spansLines(info)) {
          this._$deleteLineRange(info);
          this.pendingChangeReason = 'structure';
          return true;
        }
        const p = info.first.paragraph;
        if (info.start !== info.end) return this._$deleteInLine(p, info.start, info.end);
        if (info.start > 0) return this._$deleteInLine(p, info.start - 1, info.start);
        const previous = p.getPreviousSibling();
        if (previous) {
          const length = getContentLength(this._$content(previous));
          this._$setContent(previous, concatDialogueContents(this._$content(previous), this._$content(p)));
          p.remove();
          $selectLineOffsets(previous, length);
          const lineId = this.lineMetaByKey.get(previous.getKey())?.id;
          joinedInto = lineId;
          this.pendingFocusTarget = { lineId, cursorPosition: length, skipPageRestore: true };
          this.pendingChangeReason = 'structure';
          return true;
        }
        // First line, offset 0: a leading white space still goes.
        const text = $serializeParagraph(p);
        const plain = text.map((s) => s.text ?? '').join('');
        if (/^\s/.test(plain)) return this._$deleteInLine(p, 0, 1);
        return false;
      }
      const current = $getSelection();
      if ($isRangeSelection(current) && !current.isCollapsed()) {
        current.removeText();
        return true;
      }
      return false;
    });
    if (joinedInto) {
      this._selectedLineId = joinedInto;
    }
    return done;
  }

  deleteForward() {
    return this._update(() => {
      const selection = this._$nativeSelection();
      const info = this._$lineSelection(selection);
      if (!info) return false;
      if (this._$spansLines(info)) {
        this._$deleteLineRange(info);
        this.pendingChangeReason = 'structure';
        return true;
      }
      const p = info.first.paragraph;
      if (info.start !== info.end) return this._$deleteInLine(p, info.start, info.end);
      const length = $paragraphLength(p);
      if (info.start < length) return this._$deleteInLine(p, info.start, info.start + 1);
      const next = p.getNextSibling();
      if (!next) return false;
      this._$setContent(p, concatDialogueContents(this._$content(p), this._$content(next)));
      next.remove();
      $selectLineOffsets(p, info.start);
      this.pendingChangeReason = 'structure';
      return true;
    });
  }

  _deleteSelectedRange() {
    return this._update(() => {
      const info = this._$lineSelection(this._$nativeSelection());
      if (!info) return false;
      if (this._$spansLines(info)) {
        this._$deleteLineRange(info);
        this.pendingChangeReason = 'structure';
        return true;
      }
      if (info.start === info.end) return false;
      return this._$deleteInLine(info.first.paragraph, info.start, info.end);
    });
  }

  _onPaste(event) {
    if (this._mode === 'block') {
      event?.preventDefault?.();
      return true;
    }
    // A paste over a selection that spans lines first removes it as the
    // multi-line delete does, so the first line keeps its id and actions.
    const selection = $getSelection();
    const info = this._$lineSelection(selection);
    if (this._$spansLines(info)) {
      this._$deleteLineRange(info);
      this.pendingChangeReason = 'structure';
    } else {
      this.pendingChangeReason = 'text';
    }
    return false;
  }

  /** Keeps only bold, italic, underline and the checked run properties on a run. */
  _sanitizeRun(node) {
    const format = node.getFormat();
    if ((format & ~KEPT_FORMAT_MASK) !== 0) node.setFormat(format & KEPT_FORMAT_MASK);
    const style = node.getStyle();
    if (style === '') return;
    const formats = getRunSegmentFormats({ style });
    const clean = setStyleTextProperties('', getSegmentRunStyleProperties(formats));
    if (clean !== style) node.setStyle(clean);
  }

  applyTextFormat(format) {
    if (!this.editor) return false;
    if (format === 'accent') {
      this._update(() => {
        const selection = $getSelection();
        if (!$isRangeSelection(selection)) return false;
        const current = $getSelectionStyleValueForProperty(selection, 'color', '');
        $patchStyleText(selection, { color: current === ACCENT_TEXT_COLOR ? null : ACCENT_TEXT_COLOR });
        return true;
      });
    } else if (['bold', 'italic', 'underline'].includes(format)) {
      this.editor.dispatchCommand(FORMAT_TEXT_COMMAND, format);
    } else {
      return false;
    }
    this.editable.focus({ preventScroll: true });
    return true;
  }

  // ------------------------------------------------------------ chips and the keyboard

  _clearChipMark() {
    if (this._selectedChipKey !== null) {
      this._selectedChipKey = null;
      this._scheduleRender();
    }
  }

  /** Left/Right next to a chip: select it first, then step past it. */
  _moveAroundChip(direction) {
    let handled = false;
    this.editor.update(() => {
      const selection = this._$nativeSelection();
      if (!$isRangeSelection(selection)) return;
      const marked = this._selectedChipKey ? $getNodeByKey(this._selectedChipKey) : null;
      const wholeChip = (() => {
        if (selection.isCollapsed()) return null;
        const nodes = selection.getNodes();
        const chips = nodes.filter($isReferenceChipNode);
        if (chips.length !== 1) return null;
        const info = this._$lineSelection(selection);
        const at = $chipOffsets(chips[0]);
        return info && info.start === at.start && info.end === at.end ? chips[0] : null;
      })();
      const chip = marked && wholeChip && marked.is(wholeChip) ? marked : wholeChip;
      if (chip) {
        const { paragraph, start, end } = $chipOffsets(chip);
        $selectLineOffsets(paragraph, direction < 0 ? start : end);
        this._selectedChipKey = null;
        handled = true;
        return;
      }
      if (!selection.isCollapsed()) return;
      const info = this._$lineSelection(selection);
      if (!info) return;
      const paragraph = info.first.paragraph;
      const offset = info.start;
      let acc = 0;
      for (const child of paragraph.getChildren()) {
        const length = $isLineBreakNode(child) ? 1 : child.getTextContent().replaceAll(ZERO_WIDTH_SPACE, '').length;
        if ($isReferenceChipNode(child)) {
          const inside = offset > acc && offset < acc + length;
          const towards = direction > 0 ? offset === acc : offset === acc + length;
          if (inside || towards) {
            $selectChip(child);
            this._selectedChipKey = child.getKey();
            handled = true;
            return;
          }
        }
        acc += length;
      }
    }, { discrete: true });
    if (handled) this._scheduleRender();
    return handled;
  }

  // ------------------------------------------------------------ pointer and blur

  _onMouseDown(event) {
    this.isPointerDownInsideEditor = true;
    clearTimeout(this._pointerTimer);
    this._pointerTimer = setTimeout(() => { this.isPointerDownInsideEditor = false; }, POINTER_DOWN_MS);
    const path = event.composedPath();
    const gutterRow = path.find((n) => n instanceof HTMLElement && n.classList?.contains('gutter-row') && n.parentNode === this.leftGutter);
    if (gutterRow) {
      event.preventDefault();
      this.enterBlockMode(gutterRow.dataset.lineId);
      return;
    }
    const chipEl = path.find((n) => n instanceof HTMLElement && n.classList?.contains('mention-chip'));
    this._contextLineAtDown = this._selectedLineId;
    this._modeAtDown = this._mode;
    if (event.button !== 0) return;
    if (chipEl) {
      event.preventDefault();
      const key = chipEl.getAttribute('data-qmw-reference-key');
      this._mode = 'text-editor';
      this.editable.focus({ preventScroll: true });
      const select = () => this.editor?.update(() => {
        const chip = $getNodeByKey(key);
        if ($isReferenceChipNode(chip)) {
          $selectChip(chip);
          this._selectedChipKey = key;
        }
      }, { discrete: true });
      select();
      nextFrame(select);
      this._scheduleRender();
      return;
    }
    if (this._mode === 'block') {
      const lineId = this._lineIdOfDomNode(path[0]);
      if (!lineId) return;
      const changed = lineId !== this._selectedLineId;
      this._mode = 'text-editor';
      this._selectedLineId = lineId;
      this._scheduleRender();
      if (changed) this._emitSelection();
    }
  }

  _onMouseUp() {
    if (this._mode !== 'text-editor') return;
    setTimeout(() => {
      if (!this._connected || !this.editor) return;
      this.editor.update(() => {
        const selection = this._$nativeSelection();
        const info = this._$lineSelection(selection);
        if (!info || info.start === info.end && info.lineId === info.endLineId) return;
        const texts = [];
        let p = info.first.paragraph;
        const lastIndex = info.last.paragraph.getIndexWithinParent();
        if (lastIndex - p.getIndexWithinParent() > 1) return;
        while (p) {
          texts.push(p.getTextContent());
          if (p.is(info.last.paragraph)) break;
          p = p.getNextSibling();
        }
        const joined = texts.join('\n');
        if (joined.replaceAll(ZERO_WIDTH_SPACE, '').replaceAll('\n', '') === '' && (joined.match(/\n/g) ?? []).length <= 1) {
          $selectLineOffsets(info.first.paragraph, $paragraphLength(info.first.paragraph));
        }
      }, { discrete: true });
      const id = this._readSelectionOnly(this.editor.getEditorState()).selectedLineId;
      if (id && id !== this._selectedLineId) {
        this._selectedLineId = id;
        this._scheduleRender();
        this._emitSelection();
      }
    }, 0);
  }

  /** Double and triple clicks never select across the end of a line. */
  _onMultiClick(event) {
    if (this._mode !== 'text-editor') return;
    const lineId = this._lineIdOfDomNode(event.composedPath()[0]);
    if (!lineId) return;
    const element = this._paragraphElement(lineId);
    if (!element) return;
    const last = this._lines[this._lines.length - 1]?.id === lineId;
    const triple = event.type === 'click' && event.detail >= 3;
    const pastEnd = (() => {
      const range = this.ownerDocument.createRange();
      range.selectNodeContents(element);
      const rects = range.getClientRects();
      const end = rects[rects.length - 1];
      return !end || event.clientY > end.bottom || (event.clientY >= end.top && event.clientX >= end.right);
    })();
    if (!triple && (last || !pastEnd)) return;
    event.preventDefault();
    this._update(() => {
      const paragraph = this._$paragraphOf(lineId);
      if (!paragraph) return false;
      const length = $paragraphLength(paragraph);
      if (length === 0) { $selectLineOffsets(paragraph, 0); return false; }
      if (triple) { $selectLineOffsets(paragraph, 0, length); return false; }
      const text = paragraph.getTextContent().replaceAll(ZERO_WIDTH_SPACE, '');
      const trimmed = text.replace(/\s+$/, '');
      let start = trimmed.length;
      if (typeof Intl !== 'undefined' && Intl.Segmenter) {
        const words = [...new Intl.Segmenter(undefined, { granularity: 'word' }).segment(trimmed)];
        const word = words.reverse().find((s) => s.isWordLike !== false && s.segment.trim() !== '');
        if (word) start = word.index;
      } else {
        start = trimmed.search(/\S+$/);
      }
      $selectLineOffsets(paragraph, Math.max(0, start), trimmed.length);
      return false;
    });
  }

  _onFocus() {
    this.isEditorFocused = true;
    // A menu's dialog may take focus for a moment as it opens; WebKit then
    // puts the caret at the start of the editable area when focus returns.
    const saved = this._caretBeforeMenu;
    this._caretBeforeMenu = null;
    if (saved && this._menu.isOpen) {
      this.editor.update(() => {
        const selection = saved.clone();
        selection.dirty = true;
        $setSelection(selection);
      }, { discrete: true });
    }
  }

  _onBlur(event) {
    const now = performance.now();
    const related = event.relatedTarget;
    if (this._deepActive() === this.editable) return;
    if (this._furiganaPending || (this._selectionMenuOpen && (this._richSelection || this._chipTarget))) return;
    if (related && (this.referenceMenu.contains(related) || related === this.referenceMenu) && this._menu.isOpen) {
      this._caretBeforeMenu = this.editor.read(() => $getSelection()?.clone() ?? null);
      return;
    }
    // Focus lost to nothing just after the page put it here (a redraw): it comes back, with the caret
    // where it was (WebKit would put it at the start, in the first line). Focus the author gave to
    // another control stays there.
    if (this._mode === 'text-editor' && !related && now < this.programmaticFocusRestoreUntil) {
      const target = this.lastProgrammaticFocusTarget;
      const caret = this.editor.read(() => $getSelection()?.clone() ?? null);
      nextFrame(() => {
        if (!this._connected || !target || !this.hasLine(target.lineId)) return;
        const active = this._deepActive();
        if (active === this.editable) return;
        const outside = this.ownerDocument.activeElement;
        if (outside && outside !== this.ownerDocument.body && outside !== this) return;
        this.editable.focus({ preventScroll: true });
        if (caret) {
          this.editor.update(() => {
            const selection = caret.clone();
            selection.dirty = true;
            $setSelection(selection);
          }, { discrete: true });
        }
      });
      return;
    }
    if (this.isPointerDownInsideEditor && this._mode === 'text-editor') {
      setTimeout(() => {
        const id = this.editor && this._readSelectionOnly(this.editor.getEditorState()).selectedLineId;
        if (id && id !== this._selectedLineId) { this._selectedLineId = id; this._emitSelection(); }
      }, 0);
      return;
    }
    this.isEditorFocused = false;
    if (this._mode === 'text-editor') {
      this._closeMenus();
      this.enterBlockMode(this._selectedLineId, { focus: false });
      this._emit('editor-blur', {});
    }
  }

  _onContextMenu(event) {
    const path = event.composedPath();
    const lineId = this._lineIdOfDomNode(path[0]);
    if (this._mode === 'block' || this._modeAtDown === 'block') {
      if (lineId && lineId === this._contextLineAtDown) {
        event.preventDefault();
        this._mode = 'block';
        this._selectedLineId = lineId;
        this._scheduleRender();
        this._emit('line-context-menu-request', { lineId, position: { x: event.clientX, y: event.clientY } });
        return;
      }
      if (lineId) this.enterTextMode(lineId, this._offsetAtPoint(event) ?? -1);
      this._emit('line-context-menu-dismiss', {});
      return;
    }
    this._openRichContextMenu(event, path);
  }

  _offsetAtPoint(event) {
    const doc = this.ownerDocument;
    const pos = doc.caretPositionFromPoint?.(event.clientX, event.clientY, { shadowRoots: [this.shadowRoot] });
    if (!pos) return undefined;
    let result;
    this.editor.read(() => {
      const range = doc.createRange();
      const paragraphEl = pos.offsetNode.nodeType === 1 ? pos.offsetNode.closest?.('.editor-paragraph') : pos.offsetNode.parentElement?.closest('.editor-paragraph');
      if (!paragraphEl) return;
      range.setStart(paragraphEl, 0);
      range.setEnd(pos.offsetNode, pos.offset);
      result = range.toString().replaceAll(ZERO_WIDTH_SPACE, '').length;
    });
    return result;
  }

  // ------------------------------------------------------------ reference menu (referenceMenu.js)

  _updateReferenceMenu(...args) {
    return this._referenceMenu._updateReferenceMenu(...args);
  }

  _placeMenuAtCaret(...args) {
    return this._referenceMenu._placeMenuAtCaret(...args);
  }

  _closeReferenceMenu(...args) {
    return this._referenceMenu._closeReferenceMenu(...args);
  }

  _closeMenus(...args) {
    return this._referenceMenu._closeMenus(...args);
  }

  _renderMenus(...args) {
    return this._referenceMenu._renderMenus(...args);
  }

  _showMenu(...args) {
    return this._referenceMenu._showMenu(...args);
  }

  _keepMenuNonModal(...args) {
    return this._referenceMenu._keepMenuNonModal(...args);
  }

  _onMenuClose(...args) {
    return this._referenceMenu._onMenuClose(...args);
  }

  _onMenuItem(...args) {
    return this._referenceMenu._onMenuItem(...args);
  }

  _chooseReference(...args) {
    return this._referenceMenu._chooseReference(...args);
  }

  _changeReference(...args) {
    return this._referenceMenu._changeReference(...args);
  }

  _removeChipTarget(...args) {
    return this._referenceMenu._removeChipTarget(...args);
  }

  // ------------------------------------------------------------ rich-text context menus (contextMenus.js)

  _openRichContextMenu(...args) {
    return this._contextMenus._openRichContextMenu(...args);
  }

  _$nodeFromDom(...args) {
    return this._contextMenus._$nodeFromDom(...args);
  }

  _$rangeFormats(...args) {
    return this._contextMenus._$rangeFormats(...args);
  }

  _showSelectionMenu(...args) {
    return this._contextMenus._showSelectionMenu(...args);
  }

  _patchTargetStyle(...args) {
    return this._contextMenus._patchTargetStyle(...args);
  }

  _applyTextStyleId(...args) {
    return this._contextMenus._applyTextStyleId(...args);
  }

  _requestFurigana(...args) {
    return this._contextMenus._requestFurigana(...args);
  }

  applyFuriganaToSelection(...args) {
    return this._contextMenus.applyFuriganaToSelection(...args);
  }

  clearPendingRichTextSelection(...args) {
    return this._contextMenus.clearPendingRichTextSelection(...args);
  }

  // ------------------------------------------------------------ rendering

  /** @param {null} [full] pass null to re-measure every row */
  _scheduleRender(full) {
    if (full === null) this._dirtyLineIds = null;
    if (!this._connected || this._frame) return;
    this._frame = nextFrame(() => {
      this._frame = 0;
      this._render();
    });
  }

  _render() {
    if (!this._connected || !this.editor) return;
    const mode = this._mode;
    if (this.dataset.showLineNumbers !== String(this._showLineNumbers)) {
      this.dataset.showLineNumbers = String(this._showLineNumbers);
      this._dirtyLineIds = null;
    }
    for (const node of [this, this.surface, this.editable]) if (node.dataset.mode !== mode) node.dataset.mode = mode;
    const leftWidth = this._showLineNumbers ? LEFT_GUTTER_WITH_NUMBERS : LEFT_GUTTER_WITHOUT_NUMBERS;
    if (this.leftGutter.style.width !== `${leftWidth}px`) {
      this.leftGutter.style.width = `${leftWidth}px`;
      this.editable.style.paddingLeft = `${leftWidth}px`;
    }
    const entries = [];
    this._lines.forEach((line, index) => {
      const paragraph = this._paragraphElement(line.id);
      if (paragraph) entries.push({ lineId: line.id, paragraph, index });
    });
    const dirty = this._dirtyLineIds;
    this._dirtyLineIds = new Set();
    this._checkTyping();
    if (dirty === null) this._releaseTyping();
    const surfaceWidth = this.surface.clientWidth;
    const typingPadding = this._typing?.element.style.paddingRight;
    const { rightWidth, changed } = this.gutters.draw({
      entries,
      decorations: this._decorationsById,
      showLineNumbers: this._showLineNumbers,
      mode,
      selectedLineId: this._selectedLineId,
      surfaceWidth,
      leftWidth,
      dirty,
    });
    if (this._typing && this._typing.element.style.paddingRight !== typingPadding) {
      // the typed paragraph's width changed: measured again at its natural height
      const id = this.lineMetaByKey.get(this._typing.key)?.id;
      this._releaseTyping();
      if (id && this._dirtyLineIds) this._dirtyLineIds.add(id);
      this._scheduleRender();
    }
    if (this.rightGutter.style.width !== `${rightWidth}px`) this.rightGutter.style.width = `${rightWidth}px`;
    this._renderMenus();
    const chipActive = this._selectedChipKey !== null;
    const marked = chipActive ? this.editor.getElementByKey(this._selectedChipKey) : null;
    if (this._markedChip && this._markedChip !== marked) this._markedChip.removeAttribute('data-qmw-reference-selected');
    if (marked && marked.getAttribute('data-qmw-reference-selected') !== 'true') marked.setAttribute('data-qmw-reference-selected', 'true');
    this._markedChip = marked;
    if (chipActive !== (this.editable.dataset.qmwReferenceSelectionActive === 'true')) {
      if (chipActive) this.editable.dataset.qmwReferenceSelectionActive = 'true';
      else delete this.editable.dataset.qmwReferenceSelectionActive;
    }
    // One more pass after a width change settles the rows it moved; never a
    // second one for the same change, so widths cannot oscillate.
    if (changed && !this._extraRenderDone) {
      this._extraRenderDone = true;
      this._dirtyLineIds = null;
      this._scheduleRender();
    } else {
      this._extraRenderDone = false;
    }
  }
}

/** Defines the raw element when its name is still free. */
export function defineSceneDocumentEditor(registry = globalThis.customElements) {
  if (registry && !registry.get(ELEMENT_NAME)) registry.define(ELEMENT_NAME, SceneDocumentEditorElement);
  return registry?.get(ELEMENT_NAME);
}
