// The versions page's handlers: loading the list from the project's app
// state, the create/edit dialog, the card menu, deleting, and exporting a
// version as a distribution ZIP rebuilt from the history at its revision.
// Ids come from data attributes and count only when the page's own list
// holds them.
import { generateId } from '../../project/model/ids.js';
import { readVersions } from '../../project/metadata/versions.js';
import { releaseBuild } from '../releaseBuild.js';
import { errorText, replayDetailsOf, replayFailureMessage, versionEditPatch, versionZipName } from './versionExport.js';
import { shownDescription } from './versionsStore.js';

// An alert's promise settles only when it closes: never awaited here.
const alert = (deps, message, title = 'Error') => {
  Promise.resolve(deps.appService.showAlert({ title, message })).catch((err) => console.error('Failed to show an alert:', err));
};

const projectIdOf = (deps) => {
  const p = deps.appService.getPayload?.()?.p;
  return typeof p === 'string' ? p : '';
};

const versionIdOf = (event) => event?.currentTarget?.dataset?.versionId ?? event?.target?.closest?.('[data-version-id]')?.dataset?.versionId;

async function loadVersions(deps) {
  const { projectService, store } = deps;
  try {
    await projectService.ensureRepository();
    const projectStore = projectService.getAdapterById(projectIdOf(deps));
    store.setVersions({ versions: projectStore ? await readVersions(projectStore) : [] });
  } catch (err) {
    console.error('Failed to load versions:', err);
    alert(deps, 'Failed to load versions.');
  }
  deps.render();
}

function openDialog(deps, version) {
  deps.store.openVersionDialog({ versionId: version?.id });
  deps.render();
  const form = deps.refs.versionForm;
  form?.reset?.();
  form?.setValues?.({ values: { name: version?.name ?? '', description: version ? shownDescription(version) : '' } });
}

const editVersion = (deps, versionId) => {
  const version = deps.store.selectVersion(versionId);
  if (version) openDialog(deps, version);
};

function handleAfterMount(deps) {
  return loadVersions(deps);
}

function handleDataChanged(deps) {
  return loadVersions(deps);
}

function handleSaveVersionClick(deps) {
  openDialog(deps, undefined);
}

function handleVersionItemClick(deps, { _event }) {
  const version = deps.store.selectVersion(versionIdOf(_event));
  if (!version) return;
  deps.store.setSelectedItemId({ itemId: version.id });
  deps.render();
}

function handleVersionItemDoubleClick(deps, { _event }) {
  editVersion(deps, versionIdOf(_event));
}

function handleDetailHeaderClick(deps) {
  editVersion(deps, deps.store.selectSelectedItemId());
}

function handleVersionContextMenu(deps, { _event }) {
  _event?.preventDefault?.();
  _event?.stopPropagation?.();
  const version = deps.store.selectVersion(versionIdOf(_event));
  if (!version) return;
  deps.store.setSelectedItemId({ itemId: version.id });
  deps.store.openDropdownMenu({ x: _event?.clientX ?? 0, y: _event?.clientY ?? 0, versionId: version.id });
  deps.render();
}

function handleDropdownMenuClose(deps) {
  deps.store.closeDropdownMenu();
  deps.render();
}

async function deleteVersion(deps, versionId) {
  try {
    await deps.projectService.deleteVersionFromProject(projectIdOf(deps), versionId);
    deps.store.deleteVersion({ versionId });
  } catch (err) {
    console.error('Failed to delete version:', err);
    deps.render();
    alert(deps, 'Failed to delete version.');
    return;
  }
  deps.render();
}

function handleDropdownMenuClickItem(deps, { _event }) {
  const detail = _event?.detail;
  const value = detail?.item?.value ?? detail?.value;
  const versionId = deps.store.selectDropdownMenuTargetVersionId();
  deps.store.closeDropdownMenu();
  const version = deps.store.selectVersion(versionId);
  if (!version || (value !== 'edit' && value !== 'delete')) {
    deps.render();
    return undefined;
  }
  if (value === 'edit') {
    openDialog(deps, version);
    return undefined;
  }
  deps.render();
  return deleteVersion(deps, version.id);
}

async function saveVersion(deps, values) {
  const { projectService, store } = deps;
  const name = typeof values?.name === 'string' ? values.name.trim() : '';
  if (name === '') {
    alert(deps, 'Version name is required.', 'Warning');
    return;
  }
  const notes = typeof values?.description === 'string' ? values.description : '';
  const p = projectIdOf(deps);
  const editingId = store.selectEditingVersionId();
  if (editingId !== undefined) {
    const version = store.selectVersion(editingId);
    if (!version) {
      store.closeVersionDialog();
      deps.render();
      return;
    }
    const patch = versionEditPatch(version, { name, notes });
    try {
      await projectService.updateVersionInProject(p, version.id, patch);
    } catch (err) {
      console.error('Failed to update version:', err);
      alert(deps, 'Failed to update version.');
      return;
    }
    store.updateVersion({ version: { ...version, ...patch } });
    store.setSelectedItemId({ itemId: version.id });
    store.closeVersionDialog();
    deps.render();
    return;
  }
  let version;
  try {
    await projectService.ensureRepository();
    version = { id: generateId(), name, notes, actionIndex: projectService.getRepositoryRevision(), createdAt: new Date().toISOString() };
    await projectService.addVersionToProject(p, version);
  } catch (err) {
    console.error('Failed to create version:', err);
    alert(deps, 'Failed to create version.');
    return;
  }
  store.addVersion({ version });
  store.setSelectedItemId({ itemId: version.id });
  store.closeVersionDialog();
  deps.render();
}

function handleVersionFormAction(deps, { _event }) {
  const { actionId, values } = _event?.detail ?? {};
  if (actionId === 'cancel') {
    deps.store.closeVersionDialog();
    deps.render();
    return undefined;
  }
  if (actionId === 'submit') return saveVersion(deps, values);
  return undefined;
}

function handleVersionFormClose(deps, { _event }) {
  if (_event && deps.refs.versionDialog && _event.target !== deps.refs.versionDialog) return;
  deps.store.closeVersionDialog();
  deps.render();
}

async function exportVersion(deps, version, outputPath) {
  const { appService, projectService } = deps;
  const info = await projectService.getCurrentProjectInfo();
  const repositoryState = await projectService.loadRepositoryState(version.actionIndex);
  const { fileEntries, instructions } = releaseBuild({
    repositoryState,
    appVersion: appService.getAppVersion?.() ?? '',
    namespace: info?.namespace ?? '',
    name: info?.name ?? appService.getCurrentProjectEntry?.()?.name ?? '',
  });
  return projectService.createDistributionZipStreamedToPath(instructions, fileEntries, outputPath);
}

async function handleDownloadZipClick(deps, { _event }) {
  _event?.stopPropagation?.();
  const { appService, projectService, store } = deps;
  const version = store.selectVersion(versionIdOf(_event));
  if (!version) {
    alert(deps, 'Version not found.');
    return;
  }
  store.closeDropdownMenu();
  store.setSelectedItemId({ itemId: version.id });
  deps.render();

  const zipName = versionZipName({ entry: appService.getCurrentProjectEntry?.(), projectId: projectIdOf(deps), versionName: version.name });
  let outputPath;
  try {
    outputPath = await projectService.promptDistributionZipPath(zipName);
  } catch (err) {
    alert(deps, `Failed to open save dialog: ${errorText(err)}`);
    return;
  }
  if (!outputPath) {
    appService.closeAll();
    return;
  }
  alert(deps, 'Please wait while the bundle is being created...', 'Bundle in progress');
  try {
    const saved = await exportVersion(deps, version, outputPath);
    if (!saved) {
      appService.closeAll();
      return;
    }
    alert(deps, `ZIP export completed.\nSaved to: ${saved}`, 'Export completed');
  } catch (err) {
    const replay = replayDetailsOf(err);
    if (replay) {
      console.error('Version export history replay failed', {
        versionId: version.id, versionName: version.name, actionIndex: version.actionIndex, replay, error: err,
      });
      alert(deps, `${replayFailureMessage(replay)}\n${errorText(err)}`);
    } else {
      alert(deps, `Failed to save ZIP file: ${errorText(err)}`);
    }
  }
}

export const handlers = Object.freeze({
  handleAfterMount,
  handleDataChanged,
  handleSaveVersionClick,
  handleVersionItemClick,
  handleVersionItemDoubleClick,
  handleDetailHeaderClick,
  handleVersionContextMenu,
  handleDropdownMenuClose,
  handleDropdownMenuClickItem,
  handleVersionFormAction,
  handleVersionFormClose,
  handleDownloadZipClick,
});
