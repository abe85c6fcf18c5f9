// qmw-command-line-background: the line's background (an image, a general
// layout, a video, a colour) with its transform, effects and animation; the
// resource is picked in a gallery. Previews each change.
import { EDITOR_STYLES, crumbItems, emitBack, emitPreview, emitSubmit, loadDomainState } from '../kit.js';
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { toTreeCollection } from '../../../project/model/treeDisplay.js';
import { animationOptionsWithKind, getAnimationKindById } from '../../shared/animationOptions.js';
import { blurFields, opacityField } from '../../shared/effectFields.js';
import { BLUR_FIELD_KEYS, blurFormValues, isOn, normalizeOpacity, shownOpacity, updateBlurField } from '../../shared/filterEffects.js';
import { layoutTypeLabel } from '../../shared/resourceLabels.js';
import {
  backgroundFormKey, backgroundStateFromStored, buildBackgroundPayload, initialBackgroundState, resolveBackgroundResource, settleLoadedBackground,
} from './backgroundPayloads.js';
import { escapeTemplateValue } from '../../../framework/mortise/index.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;
const itemsOf = (c) => (isPlain(c?.items) ? Object.keys(c.items).map((k) => ({ ...c.items[k], id: k })).filter((i) => i.type !== 'folder') : []);
const TABS = [{ id: 'image', label: 'Images' }, { id: 'layout', label: 'Layouts' }, { id: 'video', label: 'Videos' }];
const COLLECTION_OF = { image: 'images', layout: 'layouts', video: 'videos' };

export const schema = {
  componentName: 'qmw-command-line-background',
  propsSchema: { type: 'object', properties: { background: { type: 'object' } } },
};

function cardOf(state) {
  const id = state.selectedResourceId;
  const type = state.selectedResourceType;
  const item = hasText(id) && type ? state[COLLECTION_OF[type]]?.items?.[id] : undefined;
  if (!hasText(id) || !isPlain(item)) return { kind: 'none' };
  const name = hasText(item.name) ? item.name : id;
  if (type === 'layout') return { kind: 'layout', name, fileId: item.thumbnailFileId ?? '', hasFile: hasText(item.thumbnailFileId), typeLabel: layoutTypeLabel(item.layoutType) };
  if (type === 'video') return { kind: 'video', name, fileId: item.thumbnailFileId ?? '', hasFile: hasText(item.thumbnailFileId) };
  return { kind: 'image', name, fileId: item.fileId ?? '', hasFile: hasText(item.fileId) };
}

function formDefinition(state) {
  const named = (c) => itemsOf(c).map((i) => ({ value: i.id, label: hasText(i.name) ? i.name : i.id }));
  return {
    fields: [
      { name: 'background', type: 'slot', slot: 'background' },
      { name: 'colorId', type: 'select', label: 'Background Color', clearable: true, placeholder: 'Select color', options: escapeTemplateValue(named(state.colors)) },
      { name: 'transformId', type: 'select', label: 'Transform', clearable: true, placeholder: 'Select transform', options: escapeTemplateValue(named(state.transforms)) },
      opacityField(),
      ...blurFields(state.selectedBlurEnabled === true),
      { name: 'animationId', type: 'select', label: 'Animation', clearable: true, placeholder: 'Select animation', options: escapeTemplateValue(animationOptionsWithKind(state.animations)) },
      ...(state.selectedAnimationMode !== 'none' ? [{ name: 'playbackContinuity', type: 'segmented-control', label: 'Playback', clearable: false,
        options: [{ label: 'Single Line', value: 'render' }, { label: 'Persistent', value: 'persistent' }] }] : []),
      ...(state.selectedResourceType === 'video' ? [{ name: 'loop', type: 'select', label: 'Loop Video', options: [{ label: 'Loop', value: true }, { label: "Don't Loop", value: false }] }] : []),
    ],
  };
}

const hasLayoutType = (item) => item.layoutType === 'general';
const GALLERY_CARD_OF = {
  image: (item) => ({ name: hasText(item.name) ? item.name : item.id, fileId: item.fileId, previewFileId: item.fileId }),
  layout: (item) => ({ name: hasText(item.name) ? item.name : item.id, fileId: item.thumbnailFileId, placeholder: 'No thumbnail', sub: layoutTypeLabel(item.layoutType) }),
  video: (item) => ({ name: hasText(item.name) ? item.name : item.id, fileId: item.thumbnailFileId, placeholder: 'No thumbnail', video: true }),
};

function galleryData(state) {
  const tab = state.tab;
  const source = tab === 'image' ? { collection: state.images, rootLabel: 'Images', imageSelector: true }
    : { collection: state[COLLECTION_OF[tab]], rootLabel: tab === 'layout' ? 'Layouts' : 'Videos', filter: tab === 'layout' ? hasLayoutType : (item) => item.type === 'video' };
  return { tabs: TABS, tab, source, cardOf: GALLERY_CARD_OF[tab], tempId: state.tempSelectedResourceId ?? '', dblclickPreview: tab === 'image' };
}

export const store = Object.freeze({
  createInitialState: () => initialBackgroundState(),
  patch: ({ state }, { change }) => { Object.assign(state, change); },
  selectViewData({ state }) {
    const gallery = state.mode === 'gallery';
    return {
      gallery,
      crumbs: gallery ? crumbItems([{ id: 'current', label: 'Background' }, 'Select']) : crumbItems(['Background']),
      form: formDefinition(state),
      values: {
        background: state.selectedFileId ?? '', colorId: state.selectedColorId, transformId: state.selectedTransformId, opacity: shownOpacity(state.selectedOpacity),
        blur: state.selectedBlurEnabled, ...blurFormValues(state.selectedBlur), animationId: state.selectedAnimationId,
        playbackContinuity: state.selectedAnimationPlaybackContinuity, loop: state.backgroundLoop === true,
      },
      formKey: `bg${backgroundFormKey(state)}`.replace(/[^A-Za-z0-9]/g, ''),
      card: { ...cardOf(state), none: cardOf(state).kind === 'none', isLayout: cardOf(state).kind === 'layout', isVideo: cardOf(state).kind === 'video', w: cardOf(state).kind === 'layout' ? '225' : '200' },
      ...galleryData(state),
    };
  },
});

export const view = {
  template: parseTemplate([
    {
      'div.editor': [
        { 'tsln-breadcrumb#crumbs :items=${crumbs}': '' },
        {
          '$if gallery': [
            {
              'qmw-resource-gallery#gallery :tabs=${tabs} tab="${tab}" :source=${source} :cardOf=${cardOf} selectedId="${tempId}" ?dblclickPreview=${dblclickPreview}': '',
            },
          ],
          $else: [
            {
              'tsln-form#form${formKey} :form=${form} :defaultValues=${values}': [
                {
                  'div#resourceCard slot="background" data-testid="background-card"': [
                    {
                      '$if card.none': [{ 'div.bigPlaceholder': 'Select Background' }],
                      $else: [
                        {
                          'div.card': [
                            {
                              'div.thumb': [
                                {
                                  '$if card.hasFile': [{ 'qmw-file-image fileId="${card.fileId}" w="${card.w}" h="120"': '' }],
                                  $else: [{ 'div.empty': 'No thumbnail' }],
                                },
                                { '$if card.isVideo': [{ 'div.play': '\u25B6' }] },
                              ],
                            },
                            { 'div.caption': '${card.name}' },
                            { '$if card.isLayout': [{ 'div.sub': '${card.typeLabel}' }] },
                          ],
                        },
                      ],
                    },
                  ],
                },
              ],
            },
            { 'div.buttons': [{ 'tsln-button#submitButton v="pr"': 'Submit' }] },
          ],
        },
      ],
    },
  ]),
  refs: {
    crumbs: { eventListeners: { 'item-click': { handler: 'handleCrumbClick' } } },
    'form*': { eventListeners: { 'form-change': { handler: 'handleFormChange' } } },
    resourceCard: { eventListeners: { click: { handler: 'handleResourceCardClick' }, contextmenu: { handler: 'handleResourceCardContextMenu' } } },
    gallery: { eventListeners: { 'tab-change': { handler: 'handleTabChange' }, 'item-click': { handler: 'handleCardClick' }, 'select-click': { handler: 'handleSelect' } } },
    submitButton: { eventListeners: { click: { handler: 'handleSubmit' } } },
  },
  styles: {
    ...EDITOR_STYLES,
    '.card': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)', border: '2px solid var(--border)', 'border-radius': 'var(--border-radius-md)', cursor: 'pointer', padding: '2px' },
    '.empty': { width: '200px', height: '120px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', color: 'var(--muted-foreground)' },
    '.thumb': { position: 'relative' },
    '.play': { position: 'absolute', inset: '0', display: 'flex', 'align-items': 'center', 'justify-content': 'center', color: 'white', 'font-size': '32px', 'pointer-events': 'none' },
    '.bigPlaceholder': { width: '355px', height: '200px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', border: '1px dashed var(--border)', cursor: 'pointer' },
    '.caption': { 'font-size': 'var(--sm-font-size)', color: 'var(--foreground)' },
  },
};

const stateOf = (deps) => deps.store.getState();
const patch = (deps, change) => deps.store.patch({ change });
const preview = (deps) => emitPreview(deps, { background: buildBackgroundPayload(stateOf(deps), { useTemporary: stateOf(deps).mode === 'gallery' }) });
const update = (deps, change) => {
  patch(deps, change);
  deps.render();
  preview(deps);
};

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    patch(deps, backgroundStateFromStored(stateOf(deps), deps.props.background));
  },
  handleAfterMount(deps) {
    loadDomainState(deps).then((R) => {
      const collections = Object.fromEntries(['images', 'videos', 'animations', 'transforms', 'colors', 'layouts'].map((k) => [k, toTreeCollection(R[k] ?? {})]));
      patch(deps, settleLoadedBackground({ ...stateOf(deps), ...collections }));
      deps.render();
    });
  },
  handleCrumbClick(deps, { _event }) {
    _event.stopPropagation();
    if (_event.detail?.id === 'actions') emitBack(deps);
    else if (_event.detail?.id === 'current') update(deps, { mode: 'current' });
  },
  handleFormChange(deps, { _event }) {
    _event.stopPropagation();
    const { name, value } = _event.detail ?? {};
    const s = stateOf(deps);
    if (name === 'colorId') update(deps, { selectedColorId: hasText(value) ? value : undefined });
    else if (name === 'transformId') update(deps, { selectedTransformId: hasText(value) ? value : undefined });
    else if (name === 'opacity') update(deps, { selectedOpacity: normalizeOpacity(value) });
    else if (name === 'blur') update(deps, { selectedBlurEnabled: isOn(value) });
    else if (Object.hasOwn(BLUR_FIELD_KEYS, name)) update(deps, { selectedBlur: updateBlurField(s.selectedBlur, name, value) });
    else if (name === 'animationId') {
      const id = hasText(value) ? value : undefined;
      update(deps, { selectedAnimationId: id, selectedAnimationMode: id ? getAnimationKindById(s.animations, id) : 'none' });
    } else if (name === 'playbackContinuity') update(deps, { selectedAnimationPlaybackContinuity: value === 'persistent' ? 'persistent' : 'render' });
    else if (name === 'loop') update(deps, { backgroundLoop: isOn(value) });
  },
  handleResourceCardClick(deps) {
    const s = stateOf(deps);
    update(deps, { mode: 'gallery', tab: s.selectedResourceType ?? s.tab, tempSelectedResourceId: s.selectedResourceId, tempSelectedResourceType: s.selectedResourceType });
  },
  async handleResourceCardContextMenu(deps, { _event }) {
    _event.preventDefault();
    _event.stopPropagation();
    const answer = await deps.appService?.showDropdownMenu?.({
      items: [{ label: 'Remove', type: 'item', key: 'remove', value: 'remove' }], x: _event.clientX, y: _event.clientY, place: 'bs',
    });
    if (answer?.item?.key !== 'remove') return;
    update(deps, {
      selectedResourceId: undefined, selectedResourceType: undefined, selectedFileId: undefined,
      tempSelectedResourceId: undefined, tempSelectedResourceType: undefined, backgroundLoop: false,
    });
  },
  handleTabChange(deps, { _event }) {
    if (COLLECTION_OF[_event.detail?.tab]) update(deps, { tab: _event.detail.tab });
  },
  handleCardClick(deps, { _event }) {
    const id = _event.detail?.id;
    if (hasText(id)) update(deps, { tempSelectedResourceId: id, tempSelectedResourceType: stateOf(deps).tab });
  },
  handleSelect(deps) {
    const s = stateOf(deps);
    if (!hasText(s.tempSelectedResourceId)) return;
    const found = resolveBackgroundResource({ images: s.tab === 'image' ? s.images : {}, layouts: s.tab === 'layout' ? s.layouts : {}, videos: s.tab === 'video' ? s.videos : {} },
      s.tempSelectedResourceId) ?? resolveBackgroundResource(s, s.tempSelectedResourceId);
    update(deps, {
      selectedResourceId: s.tempSelectedResourceId, selectedResourceType: s.tempSelectedResourceType ?? s.tab, selectedFileId: found?.fileId, mode: 'current',
    });
  },
  handleSubmit(deps) {
    emitSubmit(deps, { background: buildBackgroundPayload(stateOf(deps)) }, { bubbles: true });
  },
});
