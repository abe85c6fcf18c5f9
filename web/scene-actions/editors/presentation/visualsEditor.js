// qmw-command-line-visual: the images, videos and general layouts placed on
// the five fixed layers at the line, each with transform, filter effects and
// animation; resources are picked in the resource gallery. Previews each change.
import { EDITOR_STYLES, crumbItems, emitBack, emitPreview, emitSubmit, loadDomainState, warn } from '../kit.js';
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { toTreeCollection } from '../../../project/model/treeDisplay.js';
import { generateId } from '../../../project/model/ids.js';
import { animationOptionsWithKind } from '../../shared/animationOptions.js';
import { opacityField, stageBlurFields } from '../../shared/effectFields.js';
import { layoutTypeLabel } from '../../shared/resourceLabels.js';
import {
  DEFAULT_VISUAL_LAYER, VISUAL_LAYERS, applyStageEntryChange, buildVisualPayload, canMoveVisual, changeVisualLayer, groupVisuals, moveVisualEntry,
  normalizeLayer, normalizeVisualEntry, stageEntryValues, storedStageItems, visualPreviewPayload,
} from './stagePayloads.js';
import { STAGE_ROW_STYLES, askStageRowAction, namedOptions as named } from './stageEditorParts.js';
import { escapeTemplateValue } from '../../../framework/mortise/index.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;
const TABS = [{ id: 'image', label: 'Images' }, { id: 'video', label: 'Videos' }, { id: 'layout', label: 'Layouts' }];
const COLLECTION_OF = { image: 'images', video: 'videos', layout: 'layouts' };
const LAYER_OPTIONS = VISUAL_LAYERS.map((l) => ({ value: l.value, label: l.label }));

export const schema = {
  componentName: 'qmw-command-line-visual',
  propsSchema: { type: 'object', properties: { visual: { type: 'object' }, presentationState: { type: 'object' } } },
};

const itemOf = (state, type, id) => {
  const c = state[COLLECTION_OF[type]];
  return hasText(id) && isPlain(c?.items?.[id]) && c.items[id].type !== 'folder' ? { ...c.items[id], id } : undefined;
};
const firstTransform = (state) => named(state.transforms)[0]?.value;

/** What a row's card shows for its resource. */
export function visualCard(item, type) {
  if (!item) return { name: 'Unknown Resource', fileId: '', placeholder: 'No Resource', video: false };
  const name = hasText(item.name) ? item.name : 'Unknown Resource';
  if (type === 'video') return { name, fileId: item.thumbnailFileId ?? '', placeholder: 'No thumbnail', video: true };
  if (type === 'layout') return { name, fileId: item.thumbnailFileId ?? '', placeholder: 'No thumbnail', video: false, sub: layoutTypeLabel(item.layoutType) };
  return { name, fileId: item.fileId ?? '', placeholder: 'No Resource', video: false };
}

function rowForm(state) {
  return {
    fields: [
      { name: 'layer', type: 'select', label: 'Layer', clearable: false, options: LAYER_OPTIONS },
      opacityField(),
      ...stageBlurFields(state.blurOn),
      { name: 'transformId', type: 'select', label: 'Transform', clearable: false, options: escapeTemplateValue(named(state.transforms)) },
      { name: 'animationId', type: 'select', label: 'Animation', placeholder: 'Select animation', options: escapeTemplateValue(animationOptionsWithKind(state.animations)) },
    ],
  };
}

function layerGroups(state) {
  return VISUAL_LAYERS.map((layer) => {
    const rows = state.entries.map((entry, index) => ({ entry, index })).filter(({ entry }) => normalizeLayer(entry.layer) === layer.value)
      .reverse().map(({ entry, index }) => {
        const card = visualCard(itemOf(state, entry.resourceType, entry.resourceId), entry.resourceType);
        return {
          index: String(index), ...card, hasFile: hasText(card.fileId), hasSub: hasText(card.sub),
          form: rowForm({ ...state, blurOn: isPlain(entry.blur) }), values: stageEntryValues(entry),
          formKey: `${index}v${state.version}${isPlain(entry.blur) ? 'b' : ''}`,
        };
      });
    return { label: layer.label, layer: String(layer.value), rows };
  }).filter((g) => g.rows.length > 0);
}

const galleryCardOf = {
  image: (item) => ({ name: hasText(item.name) ? item.name : item.id, fileId: item.fileId, previewFileId: item.fileId }),
  video: (item) => ({ name: hasText(item.name) ? item.name : item.id, fileId: item.thumbnailFileId, placeholder: 'No thumbnail', video: true, previewFileId: item.thumbnailFileId }),
  layout: (item) => ({ name: hasText(item.name) ? item.name : item.id, fileId: item.thumbnailFileId, placeholder: 'No thumbnail', sub: layoutTypeLabel(item.layoutType), previewFileId: item.thumbnailFileId }),
};
const galleryFilter = {
  image: (item) => item.type !== 'folder', video: (item) => item.type !== 'folder', layout: (item) => item.type !== 'folder' && item.layoutType === 'general',
};

function addForm(state) {
  return {
    fields: [
      { name: 'transformId', type: 'select', label: 'Transform', clearable: false, placeholder: 'Select transform', options: escapeTemplateValue(named(state.transforms)) },
      { name: 'layer', type: 'select', label: 'Layer', clearable: false, options: LAYER_OPTIONS },
    ],
  };
}

export const store = Object.freeze({
  createInitialState: () => ({
    mode: 'current', ready: false, images: { items: {}, tree: [] }, videos: { items: {}, tree: [] }, layouts: { items: {}, tree: [] },
    transforms: { items: {}, tree: [] }, animations: { items: {}, tree: [] }, entries: [], editingIndex: -1, isNew: false, tab: 'image',
    temp: undefined, popover: { open: false, x: 0, y: 0 }, popoverValues: {}, remembered: undefined, version: 0,
  }),
  patch: ({ state }, { change }) => { Object.assign(state, change); },
  selectViewData({ state }) {
    const picking = state.mode === 'resource-select';
    return {
      ready: state.ready, picking,
      crumbs: picking ? crumbItems([{ id: 'current', label: 'Visuals' }, 'Select Resource']) : crumbItems(['Visuals']),
      layers: picking ? [] : layerGroups(state),
      tabs: TABS, tab: state.tab,
      source: { collection: state[COLLECTION_OF[state.tab]], rootLabel: TABS.find((t) => t.id === state.tab).label, explorerPrefix: `${state.tab}:`, filter: galleryFilter[state.tab] },
      cardOf: galleryCardOf[state.tab],
      selectedId: state.temp?.resourceType === state.tab ? state.temp.resourceId : '',
      popover: state.popover, addForm: addForm(state), addValues: state.popoverValues, addKey: `add${state.version}`,
    };
  },
});

export const view = {
  template: parseTemplate([
    {
      'div.editor': [
        { 'tsln-breadcrumb#crumbs :items=${crumbs}': '' },
        {
          '$if picking': [
            { 'qmw-resource-gallery#gallery :tabs=${tabs} tab="${tab}" :source=${source} :cardOf=${cardOf} selectedId="${selectedId}" dblclickPreview': '' },
          ],
          $else: [
            {
              'div.rows': [
                {
                  '$for g in layers': [
                    {
                      'div.layer data-layer="${g.layer}" data-testid="visual-layer"': [
                        { 'div.heading': '${g.label}' },
                        {
                          '$for r in g.rows': [
                            {
                              'div#row${r.index}.stageRow data-index="${r.index}" data-testid="visual-row"': [
                                {
                                  'div#res${r.index}.resourceCard data-index="${r.index}" data-testid="visual-card"': [
                                    {
                                      'div.thumb': [
                                        {
                                          '$if r.hasFile': [{ 'qmw-file-image fileId="${r.fileId}" w="200" h="120"': '' }],
                                          $else: [{ 'div.empty': '${r.placeholder}' }],
                                        },
                                        { '$if r.video': [{ 'div.play': '\u25B6' }] },
                                      ],
                                    },
                                    { 'div.caption': '${r.name}' },
                                    { '$if r.hasSub': [{ 'div.sub': '${r.sub}' }] },
                                  ],
                                },
                                { 'tsln-form#form${r.formKey} data-index="${r.index}" :form=${r.form} :defaultValues=${r.values}': '' },
                              ],
                            },
                          ],
                        },
                      ],
                    },
                  ],
                },
                { '$if ready': [{ 'div#addVisual.add': '+ Add Visual' }] },
              ],
            },
            { 'div.buttons': [{ 'tsln-button#submitButton v="pr"': 'Submit' }] },
            {
              'tsln-popover#addPopover ?open=${popover.open} x="${popover.x}" y="${popover.y}" place="bs" content-w="280"': [
                {
                  'div.popover data-tsln-popover-content slot="content" data-testid="add-visual"': [
                    { 'div.heading': 'Add Visual' },
                    { 'tsln-form#addForm${addKey} :form=${addForm} :defaultValues=${addValues}': '' },
                    { 'div.buttons': [{ 'tsln-button#selectResourceButton v="pr"': 'Select Resource' }] },
                  ],
                },
              ],
            },
          ],
        },
      ],
    },
  ]),
  refs: {
    crumbs: { eventListeners: { 'item-click': { handler: 'handleCrumbClick' } } },
    'form*': { eventListeners: { 'form-change': { handler: 'handleFormChange' } } },
    'row*': { eventListeners: { contextmenu: { handler: 'handleRowContextMenu' } } },
    'res*': { eventListeners: { click: { handler: 'handleResourceCardClick' } } },
    addVisual: { eventListeners: { click: { handler: 'handleAddVisual' } } },
    addPopover: { eventListeners: { close: { handler: 'handlePopoverClose' } } },
    'addForm*': { eventListeners: { 'form-change': { handler: 'handleAddFormChange' } } },
    selectResourceButton: { eventListeners: { click: { handler: 'handleSelectResource' } } },
    gallery: {
      eventListeners: {
        'item-click': { handler: 'handleGalleryPick' }, 'item-dblclick': { handler: 'handleGalleryPick' },
        'tab-change': { handler: 'handleGalleryTab' }, 'select-click': { handler: 'handleResourceSelect' },
      },
    },
    submitButton: { eventListeners: { click: { handler: 'handleSubmit' } } },
  },
  styles: {
    ...EDITOR_STYLES,
    '.layer': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-sm)' },
    ...STAGE_ROW_STYLES,
    '.resourceCard': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)', cursor: 'pointer' },
    '.thumb': { position: 'relative', border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-md)', overflow: 'hidden' },
    '.play': { position: 'absolute', inset: '0', display: 'flex', 'align-items': 'center', 'justify-content': 'center', color: 'white', 'font-size': '32px', 'pointer-events': 'none' },
    '.popover': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-md)', padding: 'var(--spacing-md)', background: 'var(--background)', border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-md)' },
  },
};

const stateOf = (deps) => deps.store.getState();
const patch = (deps, change) => deps.store.patch({ change });
const indexOf = (_event) => Number(_event.currentTarget?.dataset?.index);

function previewPayload(state) {
  if (state.mode !== 'resource-select' || !state.temp) return buildVisualPayload(state.entries);
  const entry = state.entries[state.editingIndex];
  const r = state.remembered ?? {};
  return visualPreviewPayload(state.entries, {
    isNew: state.isNew, entryId: entry?.id, resourceId: state.temp.resourceId, resourceType: state.temp.resourceType,
    transformId: r.transformId ?? firstTransform(state), layer: r.layer ?? DEFAULT_VISUAL_LAYER,
  });
}
const preview = (deps) => emitPreview(deps, { visual: previewPayload(stateOf(deps)) });
const update = (deps, change) => {
  patch(deps, change);
  deps.render();
  preview(deps);
};
const leavePicking = (s) => ({ mode: 'current', temp: undefined, editingIndex: -1, isNew: false, version: s.version + 1 });

export const handlers = Object.freeze({
  handleAfterMount(deps) {
    loadDomainState(deps).then((R) => {
      const collections = Object.fromEntries(['images', 'videos', 'layouts', 'transforms', 'animations'].map((k) => [k, toTreeCollection(R[k] ?? {})]));
      const entries = groupVisuals(storedStageItems('visual', deps.props.visual, deps.props.presentationState)
        .filter(isPlain).map((e) => normalizeVisualEntry(e, collections)));
      patch(deps, { ...collections, entries, ready: true });
      deps.render();
    });
  },
  handleCrumbClick(deps, { _event }) {
    _event.stopPropagation();
    const id = _event.detail?.id;
    if (id === 'actions') emitBack(deps);
    else if (id === 'current') update(deps, leavePicking(stateOf(deps)));
  },
  handleFormChange(deps, { _event }) {
    _event.stopPropagation();
    const index = indexOf(_event);
    const { name, value } = _event.detail ?? {};
    const s = stateOf(deps);
    if (!s.entries[index] || !hasText(name)) return;
    if (name === 'layer') {
      if (normalizeLayer(value) === normalizeLayer(s.entries[index].layer)) return;
      update(deps, { entries: changeVisualLayer(s.entries, index, value), version: s.version + 1 });
      return;
    }
    update(deps, { entries: s.entries.map((e, i) => (i === index ? applyStageEntryChange(e, name, value, s.animations) : e)) });
  },
  async handleRowContextMenu(deps, { _event }) {
    _event.preventDefault();
    _event.stopPropagation();
    const index = indexOf(_event);
    const { entries } = stateOf(deps);
    if (!entries[index]) return;
    const key = await askStageRowAction(deps, _event, { up: canMoveVisual(entries, index, 1), down: canMoveVisual(entries, index, -1) });
    const s = stateOf(deps);
    if (key === 'up') update(deps, { entries: moveVisualEntry(s.entries, index, 1), version: s.version + 1 });
    else if (key === 'down') update(deps, { entries: moveVisualEntry(s.entries, index, -1), version: s.version + 1 });
    else if (key === 'delete') update(deps, { entries: groupVisuals(s.entries.filter((_, i) => i !== index)), version: s.version + 1 });
  },
  handleResourceCardClick(deps, { _event }) {
    const index = indexOf(_event);
    const entry = stateOf(deps).entries[index];
    if (!entry) return;
    const tab = COLLECTION_OF[entry.resourceType] ? entry.resourceType : 'image';
    update(deps, { mode: 'resource-select', editingIndex: index, isNew: false, tab, temp: undefined });
  },
  handleAddVisual(deps, { _event }) {
    const s = stateOf(deps);
    const rect = _event.currentTarget?.getBoundingClientRect?.();
    const r = s.remembered ?? {};
    patch(deps, {
      popover: { open: true, x: rect ? rect.left : 0, y: rect ? rect.bottom : 0 },
      popoverValues: { transformId: r.transformId ?? firstTransform(s), layer: r.layer ?? DEFAULT_VISUAL_LAYER }, version: s.version + 1,
    });
    deps.render();
  },
  handlePopoverClose(deps) {
    patch(deps, { popover: { ...stateOf(deps).popover, open: false }, remembered: undefined });
    deps.render();
  },
  handleAddFormChange(deps, { _event }) {
    _event.stopPropagation();
    const { name, value } = _event.detail ?? {};
    const s = stateOf(deps);
    if (name === 'transformId' && hasText(value)) patch(deps, { popoverValues: { ...s.popoverValues, transformId: value } });
    else if (name === 'layer') patch(deps, { popoverValues: { ...s.popoverValues, layer: normalizeLayer(value) } });
  },
  handleSelectResource(deps) {
    const s = stateOf(deps);
    update(deps, {
      remembered: { transformId: s.popoverValues.transformId, layer: normalizeLayer(s.popoverValues.layer) }, popover: { ...s.popover, open: false },
      mode: 'resource-select', isNew: true, editingIndex: -1, tab: 'image', temp: undefined,
    });
  },
  handleGalleryPick(deps, { _event }) {
    const id = _event.detail?.id;
    const s = stateOf(deps);
    if (itemOf(s, s.tab, id)) update(deps, { temp: { resourceId: id, resourceType: s.tab } });
  },
  handleGalleryTab(deps, { _event }) {
    if (COLLECTION_OF[_event.detail?.tab]) update(deps, { tab: _event.detail.tab, temp: undefined });
  },
  handleResourceSelect(deps) {
    const s = stateOf(deps);
    if (!s.temp || !hasText(s.temp.resourceId)) {
      warn(deps, 'A resource is required.');
      return;
    }
    const { resourceId, resourceType } = s.temp;
    let entries;
    if (s.isNew) {
      const r = s.remembered ?? {};
      const transformId = r.transformId ?? firstTransform(s);
      entries = groupVisuals([...s.entries, {
        id: `visual-${generateId()}`, resourceId, resourceType, ...(hasText(transformId) ? { transformId } : {}), layer: r.layer ?? DEFAULT_VISUAL_LAYER, animationMode: 'none',
      }]);
    } else {
      entries = s.entries.map((e, i) => (i === s.editingIndex ? { ...e, resourceId, resourceType } : e));
    }
    update(deps, { entries, ...leavePicking(s) });
  },
  handleSubmit(deps) {
    emitSubmit(deps, { visual: buildVisualPayload(stateOf(deps).entries) }, { bubbles: true });
  },
});
