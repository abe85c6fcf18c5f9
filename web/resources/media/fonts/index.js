// qmw-fonts: the fonts page at "/project/fonts" (category "userInterface").
// The media page layout with font cards, the detail panel with the metadata
// the font information reader finds, the "Edit Font" dialog and the glyph
// dialog with samples of the scripts the font covers.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import {
  detailTagSelect, mediaDetailBody, mediaEditDialog, mediaExplorer, mediaGrid, mediaPageRefs, mediaPageStyles, mediaPageTemplate, uploadPlaceholderStyle,
} from '../../views/shared/mediaPageView.js';
import { store } from './fontsPage.store.js';
import { handlers } from './fontsPage.handlers.js';

const detailBody = mediaDetailBody([{ '$if hasSelectedFont': [detailTagSelect('font-tags')] }]);

const template = parseTemplate(mediaPageTemplate({
  testid: 'fonts',
  explorer: mediaExplorer('fonts'),
  grid: mediaGrid('fonts', 'items-per-row-config-key="groupFontsView.itemsPerRow"'),
  detailBody,
  extras: [
    mediaEditDialog({
      testid: 'edit-font-dialog',
      slot: 'font-slot',
      slotBody: [{
        '$if hasEditPreview': [{
          'qmw-font-preview font-family="${editFontFamily}" file-id="${editPreviewFileId}" preview-text="Aa" font-size="60" width="320" height="120" av="c" ah="c" text-align="center" data-testid="edit-font-preview"': '',
        }],
        $else: [{ 'div.editPlaceholder': 'Click to Upload' }],
      }],
    }),
    {
      'tsln-dialog#glyphDialog ?open=${isModalOpen} s="lg"': [{
        // the family is set on this box through the CSSOM; the tiles inherit it
        'div#glyphContent.glyphContent slot="content" data-testid="glyph-dialog"': [{
          '$if glyphLoading': [{ 'div.loading': 'Loading...' }],
          $else: [{
            '$for box in glyphBoxes': [{
              'div.glyphBox data-testid="glyph-box"': [
                { '$if box.hasLabel': [{ 'div.glyphLabel': '${box.label}' }] },
                {
                  'div.glyphTiles': [{
                    '$for tile in box.tiles': [{ 'div.glyphTile title="${tile.unicode}" data-testid="glyph-tile"': '${tile.char}' }],
                  }],
                },
              ],
            }],
          }],
        }],
      }],
    },
  ],
}));

// no "files-drop-rejected": rejected dropped files are ignored without a message
const refs = {
  ...mediaPageRefs(),
  glyphDialog: { eventListeners: { close: { handler: 'handleGlyphDialogClose' } } },
  glyphContent: { eventListeners: {} },
};

const styles = {
  ...mediaPageStyles,
  '.editPlaceholder': uploadPlaceholderStyle(120, 320),
  '.glyphContent': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-lg)', padding: 'var(--spacing-lg)', 'max-height': '80vh', overflow: 'auto' },
  '.glyphBox': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-sm)', padding: 'var(--spacing-md)', border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-md)' },
  '.glyphLabel': { 'font-family': 'var(--font-family, sans-serif)', 'font-size': 'var(--sm-font-size)', color: 'var(--muted-foreground)' },
  '.glyphTiles': { display: 'flex', 'flex-wrap': 'wrap', gap: '4px' },
  '.glyphTile': {
    width: '40px', height: '40px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', 'font-size': '24px', 'line-height': '1',
    border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-sm)', 'box-sizing': 'border-box',
  },
  '.loading': { color: 'var(--muted-foreground)' },
};

export const schema = Object.freeze({ componentName: 'qmw-fonts' });
export const view = { template, refs, styles };
export { store, handlers };
