// Uploads with placeholders: files dropped into a folder show as pending
// items until each one is uploaded and created. A creation that gives
// nothing aborts the rest; whatever ends the run, no placeholder is left.
import { generateId } from '../../project/model/ids.js';
import { runWithConcurrency } from '../../host/concurrency.js';
import { uploadImageAndCreate } from '../../project/files/uploadItems.js';

export { runWithConcurrency, uploadImageAndCreate };
export const CREATE_ABORT_CODE = 'pending-upload-create-abort';

const stripExtension = (name) => {
  const text = typeof name === 'string' ? name : '';
  const dot = text.lastIndexOf('.');
  return dot > 0 ? text.slice(0, dot) : text;
};
const abortError = () => Object.assign(new Error('Creating an uploaded item was aborted.'), { code: CREATE_ABORT_CODE });

/**
 * @param {{ deps: any, files: Iterable<File>, parentId?: string | null, pendingIdPrefix?: string, concurrency?: number,
 *   refresh?: (info: object) => any, processFile?: (args: object) => any, createItem?: (args: object) => any,
 *   onUploadError?: (error: any) => any, onNoSuccessfulUploads?: (info: { fileCount: number }) => any,
 *   getPendingName?: (file: File) => string }} options
 * @returns {Promise<{ status: 'ok', successfulUploadCount: number } | { status: 'create-aborted' }
 *   | { status: 'upload-failed', error: any } | { status: 'no-successful-uploads' }>}
 */
export async function uploadFilesWithPendingItems(options) {
  const {
    deps, files, parentId, pendingIdPrefix = 'pending-item', concurrency = 1, refresh, processFile,
    createItem = () => false, onUploadError, onNoSuccessfulUploads, getPendingName = (file) => stripExtension(file?.name),
  } = options;
  const list = Array.from(files ?? []);
  const inFolder = typeof parentId === 'string' && parentId !== '';
  const pendingIds = list.map(() => (inFolder ? `${pendingIdPrefix}-${generateId()}` : undefined));
  const shown = new Set();
  if (inFolder && list.length > 0) {
    deps.store.addPendingUploads({ items: list.map((file, i) => ({ id: pendingIds[i], parentId, name: getPendingName(file) })) });
    for (const id of pendingIds) shown.add(id);
    deps.render();
  }
  const removePending = (ids) => {
    const gone = ids.filter((id) => id !== undefined && shown.has(id));
    if (gone.length === 0) return;
    for (const id of gone) shown.delete(id);
    deps.store.removePendingUploads({ itemIds: gone });
    deps.render();
  };

  let successes = 0;
  try {
    await runWithConcurrency(list, async (file, index) => {
      const pendingUploadId = pendingIds[index];
      const removePendingUpload = () => removePending([pendingUploadId]);
      if (processFile) {
        const result = await processFile({ file, parentId, pendingUploadId, removePendingUpload });
        removePendingUpload();
        if (!result) throw abortError();
        successes += 1;
        await refresh?.({ file, parentId, result });
        return;
      }
      const results = await deps.projectService.uploadFiles([file]);
      const uploadResult = Array.isArray(results) ? results[0] : undefined;
      if (!uploadResult) {
        removePendingUpload();
        return;
      }
      successes += 1;
      const result = await createItem({ file, uploadResult, parentId, pendingUploadId });
      removePendingUpload();
      if (!result) {
        // the item was refused: the files written for it go again
        await deps.projectService.discardUpload?.(uploadResult);
        throw abortError();
      }
      await refresh?.({ file, parentId, uploadResult, result });
    }, { concurrency, stopOnError: true });
  } catch (error) {
    removePending([...shown]);
    if (error?.code === CREATE_ABORT_CODE) return { status: 'create-aborted' };
    await onUploadError?.(error);
    return { status: 'upload-failed', error };
  }
  if (successes === 0) {
    await onNoSuccessfulUploads?.({ fileCount: list.length });
    return { status: 'no-successful-uploads' };
  }
  return { status: 'ok', successfulUploadCount: successes };
}
