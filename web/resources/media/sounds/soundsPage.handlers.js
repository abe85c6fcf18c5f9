// The sounds page's handlers: the media page handlers of the machinery, the
// upload-then-create handlers shared with the videos and fonts pages, and
// what is the sounds page's own: its messages, deleting with the usage
// check and the audio player bar that spans the centre column.
import { filter, tap } from 'rxjs';
import {
  alertOf, collapseMirrorHandlers, createFileExplorerKeyboardHandlers, createMediaFileHandlers, createMediaPageHandlers, deleteIfUnusedHandler,
  mediaTagging, resolveErrorMessage,
} from '../../pageKit/index.js';
import {
  MESSAGES, SIDEBAR_WIDTH, SOUND_ENDINGS, offsetsAfterResize, panelWidth, soundCreateData, soundReplacementData,
} from './soundRules.js';
import { detailOf } from '../../../framework/index.js';

const unsupported = (deps, message = MESSAGES.unsupported) => alertOf(deps, message, MESSAGES.unsupportedTitle);

const core = createMediaPageHandlers({
  resourceType: 'sounds',
  tagging: mediaTagging({ scopeKey: 'sounds', updateMethod: 'updateSound', idField: 'soundId', fallbackMessage: MESSAGES.updateTags }),
  getEditValues: (item) => ({ name: item?.name ?? '', description: item?.description ?? '', tagIds: Array.isArray(item?.tagIds) ? [...item.tagIds] : [] }),
  getEditPreviewFileId: (item) => item?.waveformDataFileId,
  subscriptions: (deps) => [
    deps.subject?.pipe?.(
      filter((m) => m?.action === 'panel-resize'),
      tap(({ payload }) => {
        const { audioPlayerLeft: left, audioPlayerRight: right } = deps.store.getState();
        const next = offsetsAfterResize({ left, right }, payload);
        if (!next) return;
        deps.store.setAudioPlayerOffsets(next);
        deps.render();
      }),
    ),
  ],
});
const keyboard = createFileExplorerKeyboardHandlers();

const files = createMediaFileHandlers({
  core,
  idField: 'soundId',
  endings: SOUND_ENDINGS,
  pendingIdPrefix: 'pending-sound',
  createMethod: 'createSound',
  updateMethod: 'updateSound',
  createData: soundCreateData,
  replacementData: soundReplacementData,
  editPreviewOf: (upload) => upload.waveformDataFileId,
  messages: MESSAGES,
  warnCheck: (deps) => unsupported(deps),
  // an undecodable sound ends the run with the decoder's own reason
  runError: (deps, error) => unsupported(deps, resolveErrorMessage(error, MESSAGES.unsupported)),
  uploadOneFailed: (deps, error) => unsupported(deps, resolveErrorMessage(error, MESSAGES.unsupported)),
});

function handleBeforeMount(deps) {
  const explorer = panelWidth(deps.appService?.getUserConfig?.('resizablePanel.fileExplorerWidth'));
  const detail = panelWidth(deps.appService?.getUserConfig?.('resizablePanel.detailPanelWidth'));
  deps.store.setAudioPlayerOffsets({ left: explorer + SIDEBAR_WIDTH, right: detail });
  return core.handleBeforeMount(deps);
}

/** Opens the bar for a sound with a file; `selectInExplorer` for grid double-clicks and the menu. */
function openPlayer(deps, itemId, { selectInExplorer = true } = {}) {
  const item = deps.store.selectItemById({ itemId });
  if (!item || typeof item.fileId !== 'string' || item.fileId === '') return;
  deps.store.setSelectedItemId({ itemId });
  if (selectInExplorer) deps.refs?.fileExplorer?.selectItem?.({ itemId });
  deps.store.openAudioPlayer({ fileId: item.fileId, title: item.name });
  deps.render();
}

function handleFileExplorerSelectionChanged(deps, payload) {
  core.handleFileExplorerSelectionChanged(deps, payload);
  keyboard.focusKeyboardScope(deps);
}

function handleGridItemClick(deps, payload) {
  core.handleItemClick(deps, payload);
  keyboard.focusKeyboardScope(deps);
}

export const handlers = Object.freeze({
  ...core,
  ...files,
  ...collapseMirrorHandlers,
  handleBeforeMount,
  handleFileExplorerSelectionChanged,
  handleFileExplorerDoubleClick: (deps, payload) => {
    const { itemId, isFolder } = detailOf(payload);
    if (!isFolder) openPlayer(deps, itemId, { selectInExplorer: false });
  },
  handleItemClick: handleGridItemClick,
  handleItemDoubleClick: (deps, payload) => openPlayer(deps, detailOf(payload).itemId),
  handleItemPreview: (deps, payload) => openPlayer(deps, detailOf(payload).itemId),
  handleItemDelete: deleteIfUnusedHandler({ core, method: 'deleteSoundIfUnused', idField: 'soundId', messages: MESSAGES }),
  handleAudioPlayerClose(deps) {
    deps.store.closeAudioPlayer({});
    deps.render();
  },
});
