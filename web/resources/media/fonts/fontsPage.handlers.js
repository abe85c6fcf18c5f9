// The fonts page's handlers: the media page handlers of the machinery, the
// upload-then-create handlers shared with the sounds and videos pages, and
// what is the fonts page's own: reading a clicked font's information (once
// per file), the glyph dialog, and deleting only fonts no text style uses.
import {
  alertOf, createFileExplorerKeyboardHandlers, createMediaFileHandlers, createMediaPageHandlers, mediaTagging, showErrorAlert, isFailure,
} from '../../pageKit/index.js';
import { findItemUsage } from '../../../project/model/usage.js';
import { cssString } from '../../../values/cssString.js';
import { createFontInfoReader, hasCurrentFontInfo } from '../fontInfo/index.js';
import { FONT_ENDINGS, MESSAGES, fontCreateData, fontReplacementData } from './fontRules.js';
import { detailOf } from '../../../framework/index.js';

const hasId = (id) => typeof id === 'string' && id !== '';

const core = createMediaPageHandlers({
  resourceType: 'fonts',
  tagging: mediaTagging({ scopeKey: 'fonts', updateMethod: 'updateFont', idField: 'fontId', fallbackMessage: MESSAGES.updateTags }),
  getEditValues: (item) => ({ name: item?.name ?? '', description: item?.description ?? '', tagIds: Array.isArray(item?.tagIds) ? [...item.tagIds] : [] }),
  getEditPreviewFileId: (item) => item?.fileId,
  onProjectStateChanged: (deps) => applyGlyphFont(deps),
});
const keyboard = createFileExplorerKeyboardHandlers();

const files = createMediaFileHandlers({
  core,
  idField: 'fontId',
  endings: FONT_ENDINGS,
  pendingIdPrefix: 'pending-font',
  createMethod: 'createFont',
  updateMethod: 'updateFont',
  createData: fontCreateData,
  replacementData: fontReplacementData,
  editPreviewOf: (upload) => upload.fileId,
  messages: MESSAGES,
  warnCheck: (deps) => alertOf(deps, MESSAGES.unsupported, 'Warning'),
  runError: (deps, error) => showErrorAlert(deps.appService, error, MESSAGES.upload),
  uploadOneFailed: (deps, error) => showErrorAlert(deps.appService, error, MESSAGES.upload),
});

// One reader per projectService and appService pair; reads in flight by item and file.
const readers = new WeakMap();
const inFlight = new Map();
function readerFor(deps) {
  let reader = readers.get(deps.projectService);
  if (!reader) {
    reader = createFontInfoReader({
      getFileContent: (fileId) => deps.projectService.getFileContent(fileId),
      loadFont: (family, url) => deps.appService.loadFont(family, url),
    });
    readers.set(deps.projectService, reader);
  }
  return reader;
}

/** Reads the font's information unless a record of its current file is held. */
async function loadFontInfo(deps, itemId) {
  const item = deps.store.selectItemById({ itemId });
  if (!item || hasCurrentFontInfo(deps.store.getState().fontInfoById, item)) return;
  const key = `${itemId}\u0000${item.fileId}`;
  let reading = inFlight.get(key);
  if (!reading) {
    reading = readerFor(deps).extractFontInfo(item).finally(() => inFlight.delete(key));
    inFlight.set(key, reading);
  }
  const record = await reading;
  // a record of a file the item no longer has is not kept
  if (deps.store.selectItemById({ itemId })?.fileId !== record.fileId) return;
  deps.store.setFontInfo({ itemId, record });
  deps.render();
  applyGlyphFont(deps);
}

/** The glyph tiles' family, as a CSS string set through the CSSOM (family names are project data). */
function applyGlyphFont(deps) {
  const box = deps.refs?.glyphContent;
  if (!box?.style) return;
  const family = deps.store.selectGlyphFontFamily();
  if (typeof family === 'string' && family !== '') box.style.setProperty('font-family', `${cssString(family)}, sans-serif`);
  else box.style.removeProperty('font-family');
}

function openGlyphDialog(deps, itemId, { selectInExplorer = true } = {}) {
  if (!deps.store.selectItemById({ itemId })) return undefined;
  deps.store.setSelectedItemId({ itemId });
  if (selectInExplorer) deps.refs?.fileExplorer?.selectItem?.({ itemId });
  deps.store.openGlyphDialog({ itemId });
  deps.render();
  applyGlyphFont(deps);
  return loadFontInfo(deps, itemId);
}

function handleFileExplorerSelectionChanged(deps, payload) {
  core.handleFileExplorerSelectionChanged(deps, payload);
  keyboard.focusKeyboardScope(deps);
  const { itemId, isFolder } = detailOf(payload);
  if (!isFolder && hasId(itemId)) return loadFontInfo(deps, itemId);
  return undefined;
}

function handleGridItemClick(deps, payload) {
  core.handleItemClick(deps, payload);
  keyboard.focusKeyboardScope(deps);
  const { itemId } = detailOf(payload);
  return hasId(itemId) ? loadFontInfo(deps, itemId) : undefined;
}

/** Deleting from the grid: refused while a text style uses the font. */
async function handleItemDelete(deps, payload) {
  const { itemId } = detailOf(payload);
  if (!deps.store.selectItemById({ itemId })) return;
  const usage = findItemUsage({ state: deps.projectService.getState(), itemId, checkTargets: ['textStyles'] });
  if (usage?.isUsed === true) {
    await alertOf(deps, MESSAGES.inUse);
    return;
  }
  let result;
  try {
    result = await deps.projectService.deleteFonts({ fontIds: [itemId] });
  } catch (error) {
    result = { valid: false, error: error instanceof Error ? { message: error.message } : error };
  }
  if (isFailure(result)) {
    console.error('Failed to delete font:', result);
    showErrorAlert(deps.appService, result, MESSAGES.deleteFailed, '');
    return;
  }
  await core.refreshData(deps, { deletedItemId: itemId });
}

export const handlers = Object.freeze({
  ...core,
  ...files,
  handleFileExplorerSelectionChanged,
  handleFileExplorerDoubleClick: (deps, payload) => {
    const { itemId, isFolder } = detailOf(payload);
    return isFolder ? undefined : openGlyphDialog(deps, itemId, { selectInExplorer: false });
  },
  handleItemClick: handleGridItemClick,
  handleItemDoubleClick: (deps, payload) => openGlyphDialog(deps, detailOf(payload).itemId),
  handleItemDelete,
  handleGlyphDialogClose(deps) {
    deps.store.closeGlyphDialog({});
    deps.render();
    applyGlyphFont(deps);
  },
});
