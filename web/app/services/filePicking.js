// Picking files through a hidden file input, checking them (square icons,
// minimum image sizes) and optionally uploading them into the current project.
// With `multiple` false only the first chosen file is checked and uploaded.
import { validateImageMinSize, validateSquareImage } from '../../project/media/images.js';

/** Opens a hidden file input and resolves with the chosen files (none on cancel). */
export function chooseFilesWithInput(doc, { accept = '*/*', multiple = false } = {}) {
  return new Promise((resolve) => {
    const input = doc.createElement('input');
    input.type = 'file';
    input.accept = accept || '*/*';
    input.multiple = Boolean(multiple);
    input.style.display = 'none';
    let settled = false;
    const finish = (files) => {
      if (settled) return;
      settled = true;
      input.remove();
      resolve(files);
    };
    input.addEventListener('change', () => finish([...(input.files ?? [])]));
    input.addEventListener('cancel', () => finish([]));
    doc.body.append(input);
    input.click();
  });
}

/** The message of the first failed check, or null when every check passes. */
export async function firstValidationFailure(file, validations = []) {
  for (const v of validations ?? []) {
    let result = { isValid: true };
    if (v?.type === 'square') result = await validateSquareImage(file);
    else if (v?.type === 'image-min-size') result = await validateImageMinSize(file, { minWidth: v.minWidth ?? 1, minHeight: v.minHeight ?? 1 });
    if (!result.isValid) return result.message || 'Invalid file selected.';
  }
  return null;
}

/**
 * @param {{ document: Document, showAlert: (o: object) => Promise<unknown> | unknown,
 *   getProjectService: () => any, chooseFiles?: (o: { accept: string, multiple: boolean }) => Promise<File[]> }} deps
 */
export function createFilePicking({ document: doc, showAlert, getProjectService, chooseFiles }) {
  const choose = chooseFiles ?? ((o) => chooseFilesWithInput(doc, o));
  return async function pickFiles({ multiple = false, upload = false, validations = [], accept } = {}) {
    const chosen = await choose({ accept: accept || '*/*', multiple: Boolean(multiple) });
    const none = multiple ? [] : null;
    if (!chosen || chosen.length === 0) return none;
    const counted = multiple ? [...chosen] : [chosen[0]];
    for (const file of counted) {
      const failure = await firstValidationFailure(file, validations);
      if (failure) {
        Promise.resolve()
          .then(() => showAlert({ message: failure, title: 'Error' }))
          .catch(() => {});
        return none;
      }
    }
    if (!upload) return multiple ? counted : counted[0];
    const results = await getProjectService().uploadFiles(counted);
    const list = Array.isArray(results) ? results : [];
    for (const file of counted) {
      const result = list.find((r) => r?.file === file) ?? (counted.length === 1 ? list[0] : undefined) ?? null;
      file.uploadResult = result;
      file.uploadSuccessful = Boolean(result);
      // The resource pages read this spelling.
      file.uploadSucessful = Boolean(result);
    }
    return multiple ? counted : counted[0];
  };
}
