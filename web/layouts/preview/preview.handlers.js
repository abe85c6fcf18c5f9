// The preview panel's handlers: lifecycle (hydrate before mount, read the
// repository after it, react only to a changed owner, element collection or
// initial data), the form changes, the speed and "Play", and the background.
import { detailOf } from '../../framework/index.js';

function sendPreviewData(deps) {
  deps.dispatchEvent(new CustomEvent('preview-data-change', { detail: { previewData: deps.store.selectPreviewData() }, bubbles: true, composed: true }));
}

function changed(deps) {
  deps.render();
  sendPreviewData(deps);
}

async function refreshRepositoryState(deps) {
  await deps.projectService.ensureRepository();
  deps.store.setRepositoryState({ repositoryState: deps.projectService.getRepositoryState() });
}

function handleBeforeMount(deps) {
  deps.store.setLayoutState({ layoutState: deps.props.layoutState });
  deps.store.hydratePreviewState({ previewData: deps.props.initialPreviewData });
}

async function handleAfterMount(deps) {
  try {
    await refreshRepositoryState(deps);
  } catch (error) {
    console.error('[layoutEditorPreview] Failed to read the project', error);
  }
  changed(deps);
}

const jsonText = (value) => JSON.stringify(value ?? null);

const ownerChanged = (a, b) => a?.id !== b?.id || a?.layoutType !== b?.layoutType || a?.layoutSchemaVersion !== b?.layoutSchemaVersion;

// One change of props may be told twice: at once, and again on the next frame
// with the props of that moment, after the author may have typed into the
// form. So the current props are compared with what the panel last took in,
// never the old props with the new: a repeated or late call hydrates nothing.
async function handleOnUpdate(deps, { oldProps = {}, newProps = {} }) {
  const { layoutState, initialPreviewData } = deps.props;
  const taken = deps.store.selectLayoutState();
  const owner = ownerChanged(taken, layoutState);
  const elements = taken?.elements !== layoutState?.elements;
  const initial = jsonText(initialPreviewData) !== deps.store.selectHydratedFromText();
  if (!owner && !elements && !initial) {
    if (oldProps.charactersData !== newProps.charactersData) deps.render();
    return;
  }
  deps.store.setLayoutState({ layoutState });
  if (owner || initial) deps.store.hydratePreviewState({ previewData: initialPreviewData });
  if (owner || elements) {
    try {
      await refreshRepositoryState(deps);
    } catch (error) {
      console.error('[layoutEditorPreview] Failed to read the project', error);
    }
  }
  changed(deps);
}

const formHandler = (setter) => (deps, payload) => {
  const { name, value } = detailOf(payload);
  if (typeof name !== 'string') return;
  deps.store[setter]({ name, value });
  changed(deps);
};

function handlePreviewRevealingSpeedInput(deps, payload) {
  deps.store.setPreviewRevealingSpeed({ value: detailOf(payload).value });
  changed(deps);
}

function handlePlayPreviewClick(deps) {
  deps.dispatchEvent(new CustomEvent('play', { bubbles: true, composed: true }));
}

async function handlePreviewBackgroundFieldClick(deps) {
  try {
    await refreshRepositoryState(deps);
  } catch { /* the selector shows what is known */ }
  deps.store.openImageSelector({});
  deps.render();
}

async function handlePreviewBackgroundFieldContextMenu(deps, payload) {
  const event = payload?._event;
  if (!deps.store.getState().previewBackgroundImageId) return;
  event?.preventDefault?.();
  const answer = await deps.appService?.showDropdownMenu?.({
    items: [{ label: 'Remove Background', type: 'item', key: 'remove', value: 'remove' }], x: event?.clientX ?? 0, y: event?.clientY ?? 0, place: 'bs',
  });
  if (answer?.item?.key !== 'remove' && answer?.item?.value !== 'remove') return;
  handleClearPreviewBackground(deps);
}

function handleClearPreviewBackground(deps) {
  deps.store.setPreviewBackgroundImageId({ imageId: undefined });
  changed(deps);
}

function handleImageSelected(deps, payload) {
  deps.store.setImageSelectorImage({ imageId: detailOf(payload).imageId });
}

function handleImageSelectorSubmit(deps, payload) {
  const imageId = detailOf(payload).imageId ?? deps.store.getState().imageSelectorDialog.selectedImageId;
  deps.store.setPreviewBackgroundImageId({ imageId });
  deps.store.closeImageSelector({});
  changed(deps);
}

function handleImageSelectorCancel(deps) {
  deps.store.closeImageSelector({});
  deps.render();
}

export const handlers = Object.freeze({
  handleBeforeMount,
  handleAfterMount,
  handleOnUpdate,
  handleDialogueFormChange: formHandler('setDialogueDefaultValue'),
  handleNvlFormChange: formHandler('setNvlDefaultValue'),
  handleChoiceFormChange: formHandler('setChoiceDefaultValue'),
  handleHistoryFormChange: formHandler('setHistoryDefaultValue'),
  handleSaveLoadFormChange: formHandler('setSaveLoadDefaultValue'),
  handlePreviewVariablesFormChange: formHandler('setPreviewVariableValue'),
  handlePreviewRevealingSpeedInput,
  handlePlayPreviewClick,
  handlePreviewBackgroundFieldClick,
  handlePreviewBackgroundFieldContextMenu,
  handleClearPreviewBackground,
  handleImageSelected,
  handleImageSelectorSubmit,
  handleImageSelectorCancel,
});
