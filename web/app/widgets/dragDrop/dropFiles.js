// Which dropped or picked files a drop zone keeps: decided by the name's
// ending only (no file is read), shared by the drop zone and the drop bar.
import { matchesAcceptedFileTypes, toAcceptAttribute } from '../../helpers/fileTypes.js';

/** Extensions the drop bar takes: the image files a project stores. */
export const IMAGE_FILE_TYPES = Object.freeze(['.png', '.jpg', '.jpeg', '.webp']);

/** The accepted types as a list of trimmed, non-empty texts. */
export function typeList(types) {
  const list = Array.isArray(types) ? types : typeof types === 'string' ? types.split(',') : [];
  return list.filter((t) => typeof t === 'string').map((t) => t.trim()).filter((t) => t !== '');
}

/** The files whose names end with an accepted type (every file when none are given). */
export function acceptedFiles(files, types) {
  const list = typeList(types);
  return Array.from(files ?? []).filter((f) => matchesAcceptedFileTypes(f, list));
}

export const acceptAttribute = (types) => toAcceptAttribute(typeList(types));

/**
 * Handlers of a drop target over `typesOf(deps)`: highlight while files are
 * dragged over, keep the accepted files of a drop or pick and emit
 * "file-selected"; a drop of no accepted file warns and emits nothing.
 */
export function dropHandlers(typesOf) {
  const emit = (deps, files) => deps.dispatchEvent(new CustomEvent('file-selected', { detail: { files }, bubbles: true, composed: true }));
  const setOver = (deps, over) => {
    if (deps.store.getState().isDragOver === over) return;
    deps.store.setDragOver({ over });
    deps.render();
  };
  return {
    handleDragEnter(deps) {
      setOver(deps, true);
    },
    handleDragOver(deps, payload) {
      if (payload._event.dataTransfer) payload._event.dataTransfer.dropEffect = 'copy';
      setOver(deps, true);
    },
    handleDragLeave(deps, payload) {
      const { currentTarget, relatedTarget } = payload._event;
      if (relatedTarget && currentTarget.contains(relatedTarget)) return;
      setOver(deps, false);
    },
    handleDrop(deps, payload) {
      setOver(deps, false);
      const dropped = Array.from(payload._event.dataTransfer?.files ?? []);
      if (dropped.length === 0) return;
      const types = typeList(typesOf(deps));
      const files = acceptedFiles(dropped, types);
      if (files.length === 0) {
        console.warn('No files match the accepted file types:', types);
        return;
      }
      emit(deps, files);
    },
    handleZoneClick(deps) {
      deps.refs.fileInput?.click();
    },
    handleFileInputChange(deps, payload) {
      const input = payload._event.currentTarget;
      const files = acceptedFiles(input.files, typesOf(deps));
      input.value = '';
      if (files.length > 0) emit(deps, files);
    },
  };
}
