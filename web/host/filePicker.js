// Folder, file and save dialogs of the host. The options sent are frozen: our
// defaults first, the caller's options over them. A cancelled dialog gives null.
import { invoke as hostInvoke } from './bridge.js';

/** @param {{ invoke?: (cmd: string, args?: object) => Promise<any> }} [o] */
export function createFilePicker({ invoke = hostInvoke } = {}) {
  async function show(command, options, failureLog) {
    try {
      const result = await invoke(command, { options: Object.freeze(options) });
      return result ?? null;
    } catch (err) {
      console.error(failureLog, err);
      throw err;
    }
  }
  return {
    openFolderPicker: (options = {}) =>
      show('plugin:dialog|open', { directory: true, multiple: false, title: 'Select Folder', recursive: true, ...options }, 'Error opening folder dialog:'),
    openFilePicker: (options = {}) =>
      show('plugin:dialog|open', { directory: false, multiple: false, title: 'Select File', filters: [], ...options }, 'Error opening file dialog:'),
    saveFilePicker: (options = {}) =>
      show('plugin:dialog|save', { title: 'Save File', filters: [], defaultPath: undefined, ...options }, 'Error opening save dialog:'),
  };
}
