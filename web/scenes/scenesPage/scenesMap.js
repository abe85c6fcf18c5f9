// The scenes map's own logic, free of the DOM: the boxes built from the
// repository, domain state and overviews; the settings keys of a project
// (only for ids of the id alphabet, so a route payload never walks a dotted
// path of its choosing); the restored viewport; the detail panel's sections;
// the create and edit forms; the scene editor's payload and a new scene's
// first line.
import { ID_ALPHABET } from '../../project/model/ids.js';
import { escapeTemplateValue } from '../../framework/mortise/index.js';
import { isPlainObject as isRecord, isNonEmptyString as isText } from '../../values/values.js';

export const DEFAULT_ZOOM = 1;
export const DEFAULT_PAN_X = -80;
export const DEFAULT_PAN_Y = -40;
export const MIN_ZOOM = 0.2;
export const MAX_ZOOM = 2;
export const DEFAULT_POSITION = 200;
// A box and the margin around it, in world units, for the out-of-view check.
const BOX_W = 160 + 20;
const BOX_H = 80 + 20;
const FALLBACK_WINDOW = Object.freeze({ width: 1200, height: 800 });

export const HIDE_HINT_KEY = 'scenesMap.hideAddSceneHint';
export const SCENE_EDITOR_PATH = '/project/scene-editor';
export const DEAD_END_TEXT = 'This section has no transition to another section.';

export const MAP_MENU_ITEMS = Object.freeze([
  { label: 'Open', value: 'open-item' },
  { label: 'Preview', value: 'preview-item' },
  { label: 'Edit', value: 'edit-item' },
  { label: 'Set Initial Scene', value: 'set-initial' },
  { label: 'Delete', value: 'delete-item' },
].map(Object.freeze));
export const FOLDER_MENU_ITEMS = Object.freeze([
  { label: 'New Folder', value: 'new-child-folder' },
  { label: 'Rename', value: 'rename-item' },
  { label: 'Delete', value: 'delete-item' },
].map(Object.freeze));
export const SCENE_MENU_ITEMS = Object.freeze([
  { label: 'Rename', value: 'rename-item' },
  { label: 'Delete', value: 'delete-item' },
].map(Object.freeze));
export const EMPTY_MENU_ITEMS = Object.freeze([Object.freeze({ label: 'New Folder', value: 'new-item' })]);

const own = (o, k) => (isRecord(o) && Object.hasOwn(o, k) ? o[k] : undefined);
const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const isPoint = (p) => isRecord(p) && finite(p.x) && finite(p.y);

/** Whether the id is made only of id-alphabet characters (and not empty). */
export function isAlphabetId(id) {
  if (!isText(id)) return false;
  for (const ch of id) if (!ID_ALPHABET.includes(ch)) return false;
  return true;
}

/**
 * The settings keys of one project, or null when the id may not enter a key.
 * @returns {{ zoomLevel: string, panX: string, panY: string, selectedSceneId: string } | null}
 */
export function projectSettingKeys(projectId) {
  if (!isAlphabetId(projectId)) return null;
  const viewport = `scenesMap.viewportByProject.${projectId}.`;
  return {
    zoomLevel: `${viewport}zoomLevel`,
    panX: `${viewport}panX`,
    panY: `${viewport}panY`,
    selectedSceneId: `scenesMap.selectedSceneIdByProject.${projectId}`,
  };
}

const isFolderItem = (item) => isRecord(item) && item.type === 'folder';

/**
 * The map's boxes: scenes in story order, then any other scenes, never folders.
 * @param {{ repositoryScenes?: any, domainState?: any, overviewsById?: object, currentItems?: any[] }} input
 */
export function buildWhiteboardItems({ repositoryScenes, domainState, overviewsById = {}, currentItems = [] } = {}) {
  const repoItems = isRecord(repositoryScenes?.items) ? repositoryScenes.items : {};
  const domainScenes = isRecord(domainState?.scenes) ? domainState.scenes : {};
  const order = Array.isArray(domainState?.story?.sceneOrder) ? domainState.story.sceneOrder : [];
  const initialId = domainState?.story?.initialSceneId ?? null;
  const current = new Map((Array.isArray(currentItems) ? currentItems : []).map((item) => [item?.id, item]));
  const ids = [];
  const seen = new Set();
  for (const id of [...order, ...Object.keys(domainScenes), ...Object.keys(repoItems)]) {
    if (typeof id !== 'string' || seen.has(id)) continue;
    seen.add(id);
    const domain = own(domainScenes, id);
    const repo = own(repoItems, id);
    if (!domain && !repo) continue;
    if (isFolderItem(domain) || isFolderItem(repo)) continue;
    ids.push(id);
  }
  return ids.map((id) => {
    const domain = own(domainScenes, id);
    const repo = own(repoItems, id);
    const position = [domain?.position, repo?.position, current.get(id)].find(isPoint);
    const overview = own(overviewsById, id);
    return {
      id,
      name: isText(domain?.name) ? domain.name : isText(repo?.name) ? repo.name : `Scene ${id}`,
      x: position ? position.x : DEFAULT_POSITION,
      y: position ? position.y : DEFAULT_POSITION,
      isInit: id === initialId,
      transitions: Array.isArray(overview?.outgoingSceneIds) ? [...overview.outgoingSceneIds] : [],
    };
  });
}

const windowSize = (size) => (size && finite(size.width) && finite(size.height) && size.width > 0 && size.height > 0
  ? size : FALLBACK_WINDOW);

/** Whether no box of the items shows in the window at that view. */
export function everyItemOutOfView(items, { zoomLevel, panX, panY }, size) {
  const { width, height } = windowSize(size);
  return items.every((item) => {
    const left = item.x * zoomLevel + panX;
    const top = item.y * zoomLevel + panY;
    const right = left + BOX_W * zoomLevel;
    const bottom = top + BOX_H * zoomLevel;
    return right < 0 || bottom < 0 || left > width || top > height;
  });
}

/**
 * The viewport to open with: saved values that are finite numbers (zoom
 * clamped), else the defaults; the defaults again, to be saved, when the map
 * has boxes and none of them would show.
 * @returns {{ zoomLevel: number, panX: number, panY: number, reset: boolean }}
 */
export function restoreViewport({ zoomLevel, panX, panY } = {}, items = [], size) {
  const view = {
    zoomLevel: finite(zoomLevel) ? Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoomLevel)) : DEFAULT_ZOOM,
    panX: finite(panX) ? panX : DEFAULT_PAN_X,
    panY: finite(panY) ? panY : DEFAULT_PAN_Y,
  };
  if (items.length > 0 && everyItemOutOfView(items, view, size)) {
    return { zoomLevel: DEFAULT_ZOOM, panX: DEFAULT_PAN_X, panY: DEFAULT_PAN_Y, reset: true };
  }
  return { ...view, reset: false };
}

function treeOrder(tree) {
  const out = [];
  const walk = (nodes) => {
    for (const node of Array.isArray(nodes) ? nodes : []) {
      if (!isRecord(node) || typeof node.id !== 'string') continue;
      out.push(node.id);
      walk(node.children);
    }
  };
  walk(tree);
  return out;
}

/**
 * The detail panel's section rows: from the overview when there is one
 * (with dead-end marks), else the scene's sections in tree order.
 * @returns {{ sectionId: string, name: string, isDeadEnd: boolean }[]}
 */
export function sectionRows(overview, repositoryScene) {
  if (Array.isArray(overview?.sections)) {
    return overview.sections.filter((s) => isRecord(s) && isText(s.sectionId)).map((s, i) => ({
      sectionId: s.sectionId, name: isText(s.name) ? s.name : `Section ${i + 1}`, isDeadEnd: s.isDeadEnd === true,
    }));
  }
  const sections = repositoryScene?.sections;
  const items = isRecord(sections?.items) ? sections.items : {};
  return treeOrder(sections?.tree)
    .filter((id) => Object.hasOwn(items, id) && !isFolderItem(items[id]))
    .map((id, i) => ({ sectionId: id, name: isText(items[id]?.name) ? items[id].name : `Section ${i + 1}`, isDeadEnd: false }));
}

/** The scene folders, depth first. */
export function sceneFolders(repositoryScenes) {
  const items = isRecord(repositoryScenes?.items) ? repositoryScenes.items : {};
  return treeOrder(repositoryScenes?.tree).filter((id) => Object.hasOwn(items, id) && isFolderItem(items[id]))
    .map((id) => ({ id, name: items[id].name }));
}

/** The create form for the folders the project has (the folder field only when there are some). */
export function createSceneForm(folders) {
  const fields = [{ name: 'name', type: 'input-text', label: 'Scene Name', description: 'Enter the scene name', required: true }];
  if (folders.length > 0) {
    fields.push({
      name: 'folderId', type: 'select', label: 'Folder', required: true, clearable: false,
      options: escapeTemplateValue(folders.map((f) => ({ label: isText(f.name) ? f.name : f.id, value: f.id }))),
    });
  }
  return { title: 'Create Scene', fields, actions: { buttons: [{ id: 'submit', label: 'Create' }] } };
}

/** The create form's defaults: its name; its folder while it exists, else the first folder. */
export function createSceneDefaults(formData, folders) {
  const values = { name: typeof formData?.name === 'string' ? formData.name : '' };
  if (folders.length > 0) {
    values.folderId = folders.some((f) => f.id === formData?.folderId) ? formData.folderId : folders[0].id;
  }
  return values;
}

export const EDIT_SCENE_FORM = Object.freeze({
  title: 'Edit Scene',
  description: 'Update scene details',
  fields: [
    { name: 'name', type: 'input-text', label: 'Name', required: true },
    { name: 'description', type: 'input-textarea', label: 'Description' },
  ],
  actions: { buttons: [{ id: 'submit', label: 'Save' }] },
});

/** A new scene's name: the trimmed name, or "Scene " and the local time when blank. */
export function newSceneName(name, now = new Date()) {
  const trimmed = typeof name === 'string' ? name.trim() : '';
  return trimmed !== '' ? trimmed : `Scene ${now.toLocaleTimeString()}`;
}

/** The first line's actions: an ADV dialogue with the first ADV dialogue layout and the first control. */
export function initialLineActions(repositoryState) {
  const dialogue = { mode: 'adv', content: [{ text: '' }] };
  const layouts = isRecord(repositoryState?.layouts?.items) ? repositoryState.layouts.items : {};
  const layoutId = treeOrder(repositoryState?.layouts?.tree).find((id) => own(layouts, id)?.layoutType === 'dialogue-adv')
    ?? Object.keys(layouts).find((id) => layouts[id]?.layoutType === 'dialogue-adv');
  if (layoutId !== undefined) dialogue.ui = { resourceId: layoutId };
  const actions = { dialogue };
  const controls = isRecord(repositoryState?.controls?.items) ? repositoryState.controls.items : {};
  const controlId = treeOrder(repositoryState?.controls?.tree).find((id) => own(controls, id)?.type === 'control')
    ?? Object.keys(controls).find((id) => controls[id]?.type === 'control');
  if (controlId !== undefined) actions.control = { resourceId: controlId, resourceType: 'control' };
  return actions;
}

/** The scene editor's payload: the route's, with `s` the scene, no `sceneId`, and the section when chosen. */
export function sceneEditorPayload(payload, sceneId, sectionId) {
  const next = { ...(isRecord(payload) ? payload : {}), s: sceneId };
  delete next.sceneId;
  delete next.sectionId;
  if (isText(sectionId)) next.sectionId = sectionId;
  return next;
}

/** A whiteboard position payload, or null unless it holds two finite numbers. */
export function positionOf(detail) {
  return isRecord(detail) && finite(detail.x) && finite(detail.y) ? { x: detail.x, y: detail.y } : null;
}
