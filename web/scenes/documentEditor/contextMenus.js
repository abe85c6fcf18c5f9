// The rich-text context menus of the document editor: the chip menu, the
// selection menu over a range or a styled run, text styles and furigana on
// what the menu was opened for. A controller over its editor element: the
// state it keeps lives on the element, which delegates to it.
import { $getNearestNodeFromDOMNode, $getNodeByKey, $isLineBreakNode, $isTextNode } from 'lexical';
import { $isReferenceChipNode } from './referenceChipNode.js';
import { $runFormats, $selectChip, $selectLineOffsets } from './paragraphs.js';
import { FURIGANA_TEXT_PROPERTY, FURIGANA_TEXT_STYLE_ID_PROPERTY, TEXT_STYLE_ID_PROPERTY, ZERO_WIDTH_SPACE, normalizeSingleLineText, setStyleTextProperties, splitDialogueContent } from '../lineContent.js';
import { chipMenuItems, selectionMenuItems } from './editorModel.js';

/** @param {HTMLElement} host the editor element */
export function createContextMenus(host) {
  return {
    _openRichContextMenu(event, path) {
      const chipEl = path.find((n) => n instanceof HTMLElement && n.classList?.contains('mention-chip'));
      const at = { x: event.clientX, y: event.clientY };
      if (chipEl) {
        event.preventDefault();
        const key = chipEl.getAttribute('data-qmw-reference-key');
        let formats = null;
        host.editor.update(() => {
          const chip = $getNodeByKey(key);
          if (!$isReferenceChipNode(chip)) return;
          $selectChip(chip);
          host._selectedChipKey = key;
          const f = $runFormats(chip);
          formats = { hasTextStyle: !!f.textStyleId, hasFurigana: !!f.furigana };
        }, { discrete: true });
        if (!formats) return;
        host._chipTarget = key;
        host._richSelection = null;
        host._selectionMenuAt = at;
        host._showSelectionMenu(chipMenuItems(formats));
        return;
      }
      let opened = false;
      host.editor.update(() => {
        const selection = host._$nativeSelection();
        const info = host._$lineSelection(selection);
        const clicked = path[0];
        const hasRange = info && !(info.start === info.end && info.lineId === info.endLineId);
        let range = null;
        if (hasRange && info.lineId === info.endLineId) {
          // On the selection or elsewhere: the selection menu either way.
          range = { lineId: info.lineId, start: info.start, end: info.end };
        } else if (!hasRange) {
          const runEl = clicked?.nodeType === 3 ? clicked.parentElement : clicked;
          const node = runEl ? host._$nodeFromDom(runEl) : null;
          if ($isTextNode(node) && !$isReferenceChipNode(node)) {
            const f = $runFormats(node);
            if (f.textStyleId || f.furigana) {
              const paragraph = node.getTopLevelElement();
              let start = 0;
              for (const child of paragraph.getChildren()) {
                if (child.is(node)) break;
                start += $isLineBreakNode(child) ? 1 : child.getTextContent().replaceAll(ZERO_WIDTH_SPACE, '').length;
              }
              const end = start + node.getTextContent().replaceAll(ZERO_WIDTH_SPACE, '').length;
              $selectLineOffsets(paragraph, start, end);
              range = { lineId: host.lineMetaByKey.get(paragraph.getKey())?.id, start, end };
            }
          }
        }
        if (!range) return;
        const formats = host._$rangeFormats(range);
        host._richSelection = range;
        host._chipTarget = null;
        host._selectionMenuAt = at;
        host._selectionMenuItems = selectionMenuItems(formats);
        opened = true;
      }, { discrete: true });
      if (opened) {
        event.preventDefault();
        host._selectionMenuOpen = true;
        host._scheduleRender();
      }
    },
    _$nodeFromDom(element) {
      return $getNearestNodeFromDOMNode(element);
    },
    /** Whether any run in a remembered range has a text style id or furigana, and the first furigana. */
    _$rangeFormats(range) {
      const paragraph = host._$paragraphOf(range.lineId);
      const out = { hasTextStyle: false, hasFurigana: false, furigana: undefined };
      if (!paragraph) return out;
      const middle = splitDialogueContent(host._$content(paragraph), range.start, range.end).middle;
      for (const segment of middle) {
        if (segment.reference) continue;
        if (segment.textStyleId) out.hasTextStyle = true;
        if (segment.furigana) {
          out.hasFurigana = true;
          out.furigana ??= segment.furigana;
        }
      }
      return out;
    },
    _showSelectionMenu(items) {
      host._selectionMenuItems = items;
      host._selectionMenuOpen = true;
      if (!host._selectionMenuAt) host._selectionMenuAt = { x: 0, y: 0 };
      host._scheduleRender();
    },
    /** Sets or removes style properties on the chip target or on the remembered selection. */
    _patchTargetStyle(properties) {
      const chipKey = host._chipTarget;
      const range = host._richSelection;
      host._selectionMenuOpen = false;
      host._chipTarget = null;
      host._richSelection = null;
      host._update(() => {
        if (chipKey) {
          const chip = $getNodeByKey(chipKey);
          if (!$isReferenceChipNode(chip)) return false;
          chip.setStyle(setStyleTextProperties(chip.getStyle(), properties));
          return true;
        }
        if (!range) return false;
        const paragraph = host._$paragraphOf(range.lineId);
        if (!paragraph || range.start === range.end) return false;
        const selection = $selectLineOffsets(paragraph, range.start, range.end);
        for (const node of selection.extract()) {
          if ($isTextNode(node)) node.setStyle(setStyleTextProperties(node.getStyle(), properties));
        }
        return true;
      });
      host._scheduleRender();
      host.editable.focus({ preventScroll: true });
    },
    _applyTextStyleId(styleId) {
      host._patchTargetStyle({ [TEXT_STYLE_ID_PROPERTY]: encodeURIComponent(styleId) });
    },
    _requestFurigana() {
      let furigana;
      if (host._chipTarget) {
        host.editor.read(() => {
          const chip = $getNodeByKey(host._chipTarget);
          if ($isReferenceChipNode(chip)) furigana = $runFormats(chip).furigana;
        });
      } else {
        if (!host._richSelection) {
          const info = host._readLineSelection();
          if (info && info.lineId === info.endLineId && info.start !== info.end) host._richSelection = { lineId: info.lineId, start: info.start, end: info.end };
        }
        if (!host._richSelection) {
          host._selectionMenuOpen = false;
          host._scheduleRender();
          return;
        }
        host.editor.read(() => { furigana = host._$rangeFormats(host._richSelection).furigana; });
      }
      host._furiganaPending = true;
      host._selectionMenuOpen = false;
      host._scheduleRender();
      const styles = host._textStyles.filter((s) => s && typeof s.id === 'string');
      host._emit('furigana-dialog-request', {
        furigana: furigana ? { ...furigana } : {},
        defaultTextStyleId: furigana?.textStyleId ?? styles[0]?.id ?? '',
        textStyles: host._textStyles,
      });
    },
    applyFuriganaToSelection(text, textStyleId) {
      const clean = normalizeSingleLineText(text).trim();
      const styleId = typeof textStyleId === 'string' ? textStyleId : '';
      if (clean === '' || styleId === '') return false;
      host._patchTargetStyle({ [FURIGANA_TEXT_PROPERTY]: encodeURIComponent(clean), [FURIGANA_TEXT_STYLE_ID_PROPERTY]: encodeURIComponent(styleId) });
      host.clearPendingRichTextSelection();
      return true;
    },
    clearPendingRichTextSelection() {
      host._richSelection = null;
      host._chipTarget = null;
      host._furiganaPending = false;
      host._selectionMenuOpen = false;
      host._scheduleRender();
    },
  };
}
