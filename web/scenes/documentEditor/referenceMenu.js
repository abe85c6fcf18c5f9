// The reference menu of the document editor: opening it at the caret on a
// trigger, the two menus' showing and their items, and the chip edits it
// makes (choose, change, remove). A controller over its editor element: the
// state it keeps lives on the element, which delegates to it.
import { $chipOffsets, $selectChip, $selectLineOffsets, KEPT_FORMAT_MASK } from './paragraphs.js';
import { $createReferenceChipNode, $isReferenceChipNode } from './referenceChipNode.js';
import { $createTextNode, $getNodeByKey, $getSelection, $isTextNode, getDOMSelection, getDOMSelectionPoints } from 'lexical';
import { FURIGANA_TEXT_PROPERTY, FURIGANA_TEXT_STYLE_ID_PROPERTY, TEXT_STYLE_ID_PROPERTY, ZERO_WIDTH_SPACE } from '../lineContent.js';
import { changeReferenceItems, needsSpaceAfterChip, referenceMenuItems, referenceMenuOffset, textStyleItems } from './editorModel.js';

export const CLOSED_MENU = Object.freeze({ isOpen: false, query: '', items: [], nodeKey: null, startOffset: 0, endOffset: 0, left: 12, top: 18 });

/** @param {HTMLElement} host the editor element */
export function createReferenceMenu(host) {
  return {
    _updateReferenceMenu(trigger) {
      if (!trigger) {
        if (host._menu.isOpen && host._chipTarget === null && !(host.isEditorFocused && host.referenceMenu.matches(':focus-within'))) host._closeReferenceMenu();
        host._trigger = null;
        return;
      }
      host._trigger = trigger;
      const items = referenceMenuItems(host._mentionTargets, trigger.query);
      if (items.length === 0) {
        if (host._menu.isOpen && host._chipTarget === null) host._closeReferenceMenu();
        return;
      }
      host._chipTarget = null;
      host._menu = { ...host._menu, isOpen: true, query: trigger.query, items, nodeKey: trigger.nodeKey, startOffset: trigger.startOffset, endOffset: trigger.endOffset, kind: 'trigger' };
      host._placeMenuAtCaret();
    },
    _placeMenuAtCaret() {
      const surfaceRect = host.surface.getBoundingClientRect();
      let caretRect = null;
      try {
        const dom = getDOMSelection(host.ownerDocument.defaultView);
        const points = dom && getDOMSelectionPoints(dom, host.editable);
        if (points?.focusNode) {
          const range = host.ownerDocument.createRange();
          range.setStart(points.focusNode, points.focusOffset);
          range.collapse(true);
          const rect = range.getBoundingClientRect();
          caretRect = rect.width === 0 && rect.height === 0 && rect.left === 0 ? null : rect;
        }
      } catch {
        caretRect = null;
      }
      if (!caretRect) caretRect = host.editable.getBoundingClientRect();
      const { left, top } = referenceMenuOffset(caretRect, surfaceRect);
      host._menu.left = left;
      host._menu.top = top;
      host._menu.x = surfaceRect.left + left;
      host._menu.y = surfaceRect.top + top;
    },
    _closeReferenceMenu() {
      host._menu = { ...CLOSED_MENU };
      host._caretBeforeMenu = null;
      host._chipTarget = null;
      host._scheduleRender();
    },
    _closeMenus() {
      host._closeReferenceMenu();
      if (!host._furiganaPending) host._richSelection = null;
      host._selectionMenuOpen = false;
      host._scheduleRender();
    },
    _renderMenus() {
      const m = host._menu;
      host._showMenu(host.referenceMenu, m.isOpen && m.items.length > 0 ? { items: m.items, x: m.x ?? m.left, y: m.y ?? m.top, w: 260, h: 240 } : null);
      host._showMenu(host.selectionMenu, host._selectionMenuOpen && host._selectionMenuItems
        ? { items: host._selectionMenuItems, x: host._selectionMenuAt.x, y: host._selectionMenuAt.y } : null);
    },
    /** Opens (with items at client coordinates) or closes one menu; menus stay non-modal. */
    _showMenu(menu, o) {
      if (!o) {
        if (menu.open) {
          menu.open = false;
          menu.render?.();
        }
        return;
      }
      menu.items = o.items;
      menu.x = String(Math.round(o.x));
      menu.y = String(Math.round(o.y));
      menu.place = 'bs';
      if (o.w) {
        menu.w = String(o.w);
        menu.h = String(o.h);
      }
      const wasOpen = menu.open === true;
      if (!wasOpen && menu === host.referenceMenu) host._caretBeforeMenu = host.editor.read(() => $getSelection()?.clone() ?? null);
      host._keepMenuNonModal(menu);
      menu.open = true;
      menu.render?.();
      host._keepMenuNonModal(menu);
      if (!wasOpen && host._mode === 'text-editor' && menu === host.referenceMenu) {
        setTimeout(() => {
          if (host._connected && host._mode === 'text-editor' && host._deepActive() !== host.editable) host.editable.focus({ preventScroll: true });
        }, 0);
      }
    },
    _keepMenuNonModal(menu) {
      const popover = menu.shadowRoot?.querySelector('tsln-popover');
      if (!popover) return;
      if (menu === host.referenceMenu && !popover.hasAttribute('no-overlay')) popover.setAttribute('no-overlay', '');
      const dialog = popover.shadowRoot?.querySelector('dialog');
      if (dialog && menu === host.referenceMenu) dialog.tabIndex = -1;
    },
    _onMenuClose(menu) {
      if (menu === host.referenceMenu) {
        if (host._trigger && host._menu.kind === 'trigger') { host._scheduleRender(); return; }
        host._closeReferenceMenu();
        return;
      }
      host._selectionMenuOpen = false;
      if (!host._furiganaPending) {
        host._richSelection = null;
        host._chipTarget = null;
      }
      host._scheduleRender();
    },
    _onMenuItem(menu, event) {
      const detail = event.detail ?? {};
      const item = detail.item ?? (menu.items ?? [])[detail.index];
      const id = detail.id ?? item?.id;
      if (typeof id !== 'string') return;
      if (id.startsWith('mention:')) return host._chooseReference(id.slice('mention:'.length));
      if (id.startsWith('reference:')) return host._changeReference(id.slice('reference:'.length));
      if (id.startsWith('text-style:')) return host._applyTextStyleId(id.slice('text-style:'.length));
      switch (id) {
        case 'change-reference':
          host._showSelectionMenu(changeReferenceItems(host._mentionTargets));
          return undefined;
        case 'remove-reference':
          return host._removeChipTarget();
        case 'add-text-style':
        case 'edit-text-style':
          host._showSelectionMenu(textStyleItems(host._textStyles));
          return undefined;
        case 'remove-text-style':
          return host._patchTargetStyle({ [TEXT_STYLE_ID_PROPERTY]: null });
        case 'add-furigana':
        case 'edit-furigana':
          return host._requestFurigana();
        case 'remove-furigana':
          return host._patchTargetStyle({ [FURIGANA_TEXT_PROPERTY]: null, [FURIGANA_TEXT_STYLE_ID_PROPERTY]: null });
        default:
          return undefined;
      }
    },
    _chooseReference(targetId) {
      const target = host._mentionTargets.find((t) => t.id === targetId);
      const m = host._menu;
      host._closeReferenceMenu();
      if (!target || !m.nodeKey) return;
      host._update(() => {
        const run = $getNodeByKey(m.nodeKey);
        if (!$isTextNode(run) || $isReferenceChipNode(run)) return false;
        const text = run.getTextContent();
        const start = Math.max(0, Math.min(text.length, m.startOffset));
        const end = Math.max(start, Math.min(text.length, m.endOffset));
        const chip = $createReferenceChipNode(target.id, target.label);
        chip.setFormat(run.getFormat() & KEPT_FORMAT_MASK);
        chip.setStyle(run.getStyle());
        const beforeText = text.slice(0, start);
        const afterText = text.slice(end);
        const afterNode = afterText !== '' ? $createTextNode(afterText) : null;
        if (afterNode) { afterNode.setFormat(run.getFormat()); afterNode.setStyle(run.getStyle()); }
        if (beforeText !== '') {
          run.setTextContent(beforeText);
          run.insertAfter(chip);
        } else {
          run.replace(chip);
        }
        if (afterNode) chip.insertAfter(afterNode);
        const following = chip.getNextSibling();
        const followingText = $isTextNode(following) && !$isReferenceChipNode(following) ? following.getTextContent().replaceAll(ZERO_WIDTH_SPACE, '') : '';
        if (needsSpaceAfterChip(followingText)) {
          const space = $createTextNode(' ');
          chip.insertAfter(space);
          space.select(1, 1);
        } else if ($isTextNode(following) && !$isReferenceChipNode(following)) {
          following.select(0, 0);
        } else {
          const { paragraph, end: chipEnd } = $chipOffsets(chip);
          $selectLineOffsets(paragraph, chipEnd);
        }
        return true;
      });
      host.editable.focus({ preventScroll: true });
    },
    _changeReference(targetId) {
      const target = host._mentionTargets.find((t) => t.id === targetId);
      const key = host._chipTarget;
      host._closeMenus();
      host._chipTarget = null;
      if (!target || !key) return;
      host._update(() => {
        const old = $getNodeByKey(key);
        if (!$isReferenceChipNode(old)) return false;
        const chip = $createReferenceChipNode(target.id, target.label);
        chip.setFormat(old.getFormat());
        chip.setStyle(old.getStyle());
        old.replace(chip);
        $selectChip(chip);
        host._selectedChipKey = chip.getKey();
        return true;
      });
      host.editable.focus({ preventScroll: true });
    },
    _removeChipTarget() {
      const key = host._chipTarget;
      host._closeMenus();
      if (!key) return;
      host._update(() => {
        const chip = $getNodeByKey(key);
        if (!$isReferenceChipNode(chip)) return false;
        const { paragraph, start, end } = $chipOffsets(chip);
        return host._$deleteInLine(paragraph, start, end);
      });
      host.editable.focus({ preventScroll: true });
    },
  };
}
