// The handlers a media page needs when its files go through the file service
// first and the item is created from the upload (sounds, videos, fonts), or
// made from the file in one service call (images): the
// upload run with placeholders, picking and checking files, replacing an
// item's file, the edit dialog and its file slot, and the detail header.
// Each page gives its endings, messages, data builders and alerts.
//
// The endings only filter what is offered: the file service decides what a
// file is, and a file it cannot process ends the run with its own message.
import { generateId } from '../../project/model/ids.js';
import { toParentFolderId } from '../views/shared/mediaHelpers.js';
import { showErrorAlert } from './errorAlerts.js';
import { detailOf, isFailure } from './serviceMethods.js';
import { appendTagIdToFormValues } from './tags.js';
import { uploadFilesWithPendingItems } from './uploads.js';

const hasId = (id) => typeof id === 'string' && id !== '';
const asFailure = (error) => (error instanceof Error ? { message: error.message, code: error.code } : error);

/** Whether every file name ends in one of the endings (case-insensitive). */
export function allNamesEndIn(files, endings) {
  return Array.from(files ?? []).every((f) => {
    const name = typeof f?.name === 'string' ? f.name.toLowerCase() : '';
    return endings.some((e) => name.endsWith(e));
  });
}

/** An alert that never rejects into the page. */
export const alertOf = (deps, message, title) => Promise.resolve(deps.appService?.showAlert?.({ message, ...(title === undefined ? {} : { title }) })).catch(() => {});

/** The one upload result of one file; an empty result is the failure "upload-failed". */
async function uploadOne(deps, file) {
  const results = await deps.projectService.uploadFiles([file]);
  const upload = Array.isArray(results) ? results[0] : undefined;
  if (!upload) throw Object.assign(new Error(''), { code: 'upload-failed' });
  return upload;
}

/**
 * @param {{ core: object, resourceType: string, idField: string, endings: readonly string[], pendingIdPrefix: string,
 *   createMethod: string, updateMethod: string, createData: (upload: object) => object, replacementData: (upload: object) => object,
 *   editPreviewOf: (upload: object) => string | undefined,
 *   messages: { selectFile: string, selectFiles?: string, create: string, update: string, nameRequired: string, emptyRun: string },
 *   warnCheck: (deps: object) => Promise<unknown>, runError: (deps: object, error: any) => unknown,
 *   uploadOneFailed: (deps: object, error: any) => unknown, tagScopeKey?: string,
 *   importFile?: (deps: object, args: { file: File, parentId?: string, itemId: string }) => Promise<object> }} options
 *   `importFile`, when given, makes an uploaded file's item in one service call in place of upload then create.
 */
export function createMediaFileHandlers(options) {
  const {
    core, idField, endings, pendingIdPrefix, createMethod, updateMethod, createData, replacementData, editPreviewOf, messages,
    warnCheck, runError, uploadOneFailed, importFile,
  } = options;
  const accept = endings.join(',');

  async function pick(deps, multiple) {
    try {
      return { files: await deps.appService.pickFiles({ multiple, accept }) };
    } catch (error) {
      showErrorAlert(deps.appService, asFailure(error), multiple ? (messages.selectFiles ?? 'Failed to select files.') : messages.selectFile);
      return { failed: true };
    }
  }

  function newItemId(deps, pendingUploadId) {
    const itemId = generateId();
    if (pendingUploadId) {
      deps.store.updatePendingUpload({ itemId: pendingUploadId, updates: { resolvedItemId: itemId } });
      deps.render();
    }
    return itemId;
  }

  /** A file the service takes and makes the item of in one call; a refused one is shown and ends the run. */
  async function importOne(deps, file, parentId, pendingUploadId) {
    const itemId = newItemId(deps, pendingUploadId);
    let result;
    try {
      result = await importFile(deps, { file, parentId, itemId });
    } catch (error) {
      result = { valid: false, error: asFailure(error) };
    }
    if (!result || isFailure(result)) {
      console.error(messages.create, result);
      showErrorAlert(deps.appService, result, messages.create);
      return false;
    }
    return result;
  }

  /** One upload run into a folder (undefined: the top level; "_root": the top level with placeholders in the Root group). */
  function runUpload(deps, files, parentId) {
    const folder = toParentFolderId(parentId);
    return uploadFilesWithPendingItems({
      deps,
      files,
      parentId,
      pendingIdPrefix,
      concurrency: 1,
      async processFile({ file, pendingUploadId }) {
        if (importFile) return importOne(deps, file, folder, pendingUploadId);
        // a file the service cannot take throws: the run ends with the page's run error
        const upload = await uploadOne(deps, file);
        const itemId = newItemId(deps, pendingUploadId);
        let created;
        try {
          created = await deps.projectService[createMethod]({
            [idField]: itemId, data: createData(upload), fileRecords: upload.fileRecords, parentId: folder, position: 'last',
          });
        } catch (error) {
          created = { valid: false, error: asFailure(error) };
        }
        if (isFailure(created)) {
          console.error(`${messages.create}`, created);
          showErrorAlert(deps.appService, created, messages.create);
          // the item was refused: the files written for it go again
          await Promise.resolve(deps.projectService.discardUpload?.(upload)).catch(() => {});
          return false;
        }
        return { itemId, upload };
      },
      refresh: () => core.refreshData(deps, {}),
      onUploadError: (error) => runError(deps, asFailure(error)),
      onNoSuccessfulUploads: ({ fileCount }) => {
        console.error(`${messages.emptyRun.replace(/\.$/, '')}: no successful uploads`, { fileCount });
        return alertOf(deps, messages.emptyRun, 'Error');
      },
    });
  }

  async function handleUploadClick(deps, payload) {
    const { groupId } = detailOf(payload);
    const { files, failed } = await pick(deps, true);
    if (failed || !Array.isArray(files) || files.length === 0) return undefined;
    if (!allNamesEndIn(files, endings)) return warnCheck(deps);
    // the Root group and the root tile mean the top level, without placeholders
    return runUpload(deps, files, toParentFolderId(groupId));
  }

  function handleFilesDropped(deps, payload) {
    const { files, targetGroupId } = detailOf(payload);
    const list = Array.from(files ?? []);
    if (list.length === 0) return undefined;
    if (!allNamesEndIn(list, endings)) return warnCheck(deps);
    return runUpload(deps, list, hasId(targetGroupId) ? targetGroupId : undefined);
  }

  /** Picks, checks and uploads one file; undefined when nothing came of it (every failure already shown). */
  async function pickAndUploadOne(deps) {
    const { files, failed } = await pick(deps, false);
    const file = Array.isArray(files) ? files[0] : files;
    if (failed || !file) return undefined;
    if (!allNamesEndIn([file], endings)) {
      await warnCheck(deps);
      return undefined;
    }
    try {
      return await uploadOne(deps, file);
    } catch (error) {
      console.error('Failed to upload file:', error);
      await uploadOneFailed(deps, asFailure(error));
      return undefined;
    }
  }

  async function updateItem(deps, itemId, data, fileRecords) {
    let result;
    try {
      result = await deps.projectService[updateMethod]({ [idField]: itemId, data, ...(fileRecords ? { fileRecords } : {}) });
    } catch (error) {
      result = { valid: false, error: asFailure(error) };
    }
    if (isFailure(result)) {
      console.error(messages.update, result);
      showErrorAlert(deps.appService, result, messages.update);
      return false;
    }
    return true;
  }

  /** The detail preview (or its placeholder) replaces the selected item's file. */
  async function handleDetailPreviewClick(deps) {
    const itemId = deps.store.selectSelectedItemId();
    if (!deps.store.selectItemById({ itemId })) return;
    const upload = await pickAndUploadOne(deps);
    if (!upload) return;
    if (await updateItem(deps, itemId, replacementData(upload), upload.fileRecords)) await core.refreshData(deps, { selectedItemId: itemId });
  }

  async function handleEditSlotClick(deps) {
    const upload = await pickAndUploadOne(deps);
    if (!upload) return;
    deps.store.setEditUpload({ uploadResult: upload, previewFileId: editPreviewOf(upload) });
    deps.render();
  }

  async function handleEditFormAction(deps, payload) {
    const { actionId, values } = detailOf(payload);
    if (actionId !== 'submit') return;
    const name = typeof values?.name === 'string' ? values.name.trim() : '';
    if (name === '') {
      await alertOf(deps, messages.nameRequired, 'Warning');
      return;
    }
    const { editItemId, editUploadResult } = deps.store.getState();
    if (!deps.store.selectItemById({ itemId: editItemId })) return;
    const data = {
      ...(editUploadResult ? replacementData(editUploadResult) : {}),
      name,
      description: typeof values?.description === 'string' ? values.description : '',
      tagIds: Array.isArray(values?.tagIds) ? values.tagIds.filter((t) => typeof t === 'string') : [],
    };
    if (!(await updateItem(deps, editItemId, data, editUploadResult?.fileRecords))) return;
    deps.store.closeEditDialog({});
    deps.render();
    await core.refreshData(deps, { selectedItemId: editItemId });
  }

  function handleEditDialogClose(deps) {
    deps.store.closeEditDialog({});
    deps.render();
  }

  function handleDetailHeaderClick(deps) {
    const state = deps.store.getState();
    if (hasId(state.selectedItemId) && deps.store.selectItemById({ itemId: state.selectedItemId })) {
      core.openEditDialogWithValues(deps, { itemId: state.selectedItemId });
      return;
    }
    if (hasId(state.selectedFolderId)) core.openFolderNameDialogWithValues(deps, { folderId: state.selectedFolderId });
  }

  return Object.freeze({
    runUpload,
    pickAndUploadOne,
    handleUploadClick,
    handleFilesDropped,
    handleFilesDropRejected: (deps) => warnCheck(deps),
    handleDetailPreviewClick,
    handleEditSlotClick,
    handleEditFormAction,
    handleEditDialogClose,
    handleEditFormAddTag: (deps) => core.openCreateTagDialogForMode(deps, 'edit-form', deps.store.getState().editItemId),
    handleDetailHeaderClick,
  });
}

/** The tagging options of a media page whose items update through `updateMethod`. */
export function mediaTagging({ scopeKey, updateMethod, idField, fallbackMessage }) {
  return {
    scopeKey,
    updateItemTagIds: (deps, itemId, tagIds) => deps.projectService[updateMethod]({ [idField]: itemId, data: { tagIds } }),
    updateItemTagFallbackMessage: fallbackMessage,
    appendCreatedTagByMode: (deps, _itemId, mode, tagId) => {
      if (mode === 'edit-form') appendTagIdToFormValues(deps.refs?.editForm, tagId);
    },
  };
}

/** Mirrors a grid group's collapse in the explorer and back. */
export const collapseMirrorHandlers = Object.freeze({
  handleGroupCollapseChange(deps, payload) {
    const { groupId, collapsed } = detailOf(payload);
    if (hasId(groupId)) deps.refs?.fileExplorer?.setFolderCollapsed?.({ folderId: groupId, collapsed: collapsed === true });
  },
  handleFolderCollapseChange(deps, payload) {
    const { folderId, collapsed } = detailOf(payload);
    if (hasId(folderId)) deps.refs?.groupview?.setGroupCollapsed?.({ groupId: folderId, collapsed: collapsed === true });
  },
});

/**
 * Deleting from the grid through a projectService "delete if unused" method:
 * refused because used, or failed, shows its alert (no title); else refreshes.
 */
export function deleteIfUnusedHandler({ core, method, idField, checkTargets = ['scenes', 'layouts'], messages }) {
  return async function handleItemDelete(deps, payload) {
    const { itemId } = detailOf(payload);
    if (!deps.store.selectItemById({ itemId })) return;
    let result;
    try {
      result = await deps.projectService[method]({ [idField]: itemId, checkTargets: [...checkTargets] });
    } catch (error) {
      console.error('Failed to delete resource:', error);
      result = undefined;
    }
    if (result?.deleted !== true) {
      await alertOf(deps, result?.usage?.isUsed === true ? messages.inUse : messages.deleteFailed);
      return;
    }
    await core.refreshData(deps, { deletedItemId: itemId });
  };
}
