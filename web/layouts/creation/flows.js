// The creation flows of the layout editor's element tree. The tree's
// "file-action" lands here: a save/load slot, a fragment, a spritesheet
// animation, a particle, a sprite or a slider first asks for what it needs
// (or warns when the project has nothing to offer); every other entry is left
// to the shared element-tree handler. A warning creates nothing.
import { generateId } from '../../project/model/ids.js';
import { isSqliteBusyError } from '../../host/sqliteBusyRetry.js';
import { explorerActionValue, resolveErrorMessage, isFailure } from '../../resources/pageKit/index.js';
import { getFirstParticleId } from '../../project/model/particleTextures.js';
import { isPlainObject } from '../../values/values.js';
import {
  fragmentElementData, fragmentLayoutOf, fragmentLayoutOptions, getParticleOptions, getSpritesheetAnimationOptions, particleElementData,
  sliderDialogWarning, sliderElementData, spriteDialogWarning, spriteElementData, spritesheetElementData, templateOf,
} from './elementData.js';
import { formOptions } from '../editPanel/options.js';

const hasText = (v) => typeof v === 'string' && v !== '';
const trimmed = (v) => (typeof v === 'string' ? v.trim() : '');
const BUSY = "The project database is busy. Quillmere couldn't create the layout item. Please wait a moment and try again.";
const CANCEL = Object.freeze({ id: 'cancel', variant: 'se', label: 'Cancel', align: 'left', role: 'cancel' });

/**
 * The creation flows. Each runs with a context: `owner` {id, resourceType} of
 * the edited layout or control, and `refresh(selectedItemId)`, which re-reads
 * the page and selects the new element.
 */
export function createElementCreationFlows() {
  const warn = (deps, message) => Promise.resolve(deps.appService?.showAlert?.({ message, title: 'Warning' })).catch(() => {});
  const fail = (deps, message) => Promise.resolve(deps.appService?.showAlert?.({ message, title: 'Error' })).catch(() => {});

  function ownerOf(deps, ctx) {
    const owner = ctx.owner ?? {};
    const controls = owner.resourceType === 'controls';
    return {
      id: hasText(owner.id) ? owner.id : undefined, controls,
      missing: controls ? 'Control is missing.' : 'Layout is missing.',
      create: (args) => (controls
        ? deps.projectService.createControlElement({ controlId: owner.id, ...args })
        : deps.projectService.createLayoutElement({ layoutId: owner.id, ...args })),
    };
  }

  const repository = (deps) => deps.projectService.getRepositoryState?.() ?? {};
  const resolutionOf = (deps) => repository(deps)?.project?.resolution;

  /** Creates one element; a refusal is alerted and gives undefined. */
  async function create(deps, owner, { data, parentId, failure }) {
    const elementId = generateId();
    const result = await owner.create({ elementId, data, parentId, position: 'last' });
    if (isFailure(result)) {
      await fail(deps, resolveErrorMessage(result, failure));
      return undefined;
    }
    return typeof result === 'string' && result !== '' ? result : elementId;
  }

  async function finish(deps, ctx, owner, data, parentId, failure) {
    const id = await create(deps, owner, { data, parentId, failure });
    if (id) await ctx.refresh(id);
  }

  async function saveLoadSlot(deps, ctx, parentId) {
    const owner = ownerOf(deps, ctx);
    if (!owner.id || owner.controls) return fail(deps, 'Layout is missing.');
    await deps.projectService.ensureRepository();
    const res = resolutionOf(deps);
    const slot = await create(deps, owner, { data: templateOf('container-save-load-slot', res), parentId, failure: 'Failed to create save/load slot.' });
    if (!slot) return undefined;
    const image = await create(deps, owner, { data: templateOf('sprite-save-load-slot-image', res), parentId: slot, failure: 'Failed to create save/load slot image.' });
    if (!image) return undefined;
    const date = await create(deps, owner, { data: templateOf('text-save-load-slot-date', res), parentId: slot, failure: 'Failed to create save/load slot date.' });
    if (!date) return undefined;
    return ctx.refresh(slot);
  }

  async function fragment(deps, ctx, parentId) {
    const owner = ownerOf(deps, ctx);
    const layouts = repository(deps).layouts;
    const options = fragmentLayoutOptions(layouts, { excludeId: owner.controls ? undefined : owner.id });
    if (options.length === 0) return warn(deps, 'Mark a layout as a fragment first.');
    const answer = await deps.appService.showFormDialog({
      form: {
        title: 'Insert Fragment', description: 'Choose which fragment layout to insert into this layout',
        fields: [{ name: 'fragmentLayoutId', type: 'select', label: 'Fragment', required: true, clearable: false, options: formOptions(options) }],
        actions: { buttons: [CANCEL, { id: 'submit', variant: 'pr', label: 'Insert Fragment', validate: true }] },
      },
      defaultValues: { fragmentLayoutId: options[0].value },
    });
    if (answer?.actionId !== 'submit') return undefined;
    const layoutId = answer.values?.fragmentLayoutId;
    if (!hasText(layoutId)) return warn(deps, 'Fragment is required.');
    const layout = fragmentLayoutOf(repository(deps).layouts, layoutId);
    if (!layout) return fail(deps, 'Selected fragment is invalid.');
    if (!owner.id || owner.controls) return fail(deps, 'Layout is missing.');
    return finish(deps, ctx, owner, fragmentElementData({ layout, layoutId, projectResolution: resolutionOf(deps) }), parentId, 'Failed to create fragment.');
  }

  async function spritesheet(deps, ctx, parentId) {
    const spritesheets = repository(deps).spritesheets;
    const options = getSpritesheetAnimationOptions(spritesheets).map(({ label, value }) => ({ label, value }));
    if (options.length === 0) return warn(deps, 'Import a spritesheet first.');
    const answer = await deps.appService.showFormDialog({
      form: {
        title: 'Create Spritesheet Animation', description: 'Choose which imported spritesheet animation to insert into the layout',
        fields: [
          { name: 'name', type: 'input-text', label: 'Name', required: true },
          { name: 'spritesheetSelection', type: 'select', label: 'Animation', required: true, clearable: false, options: formOptions(options) },
        ],
        actions: { buttons: [CANCEL, { id: 'submit', variant: 'pr', label: 'Create Animation', validate: true }] },
      },
      defaultValues: { name: templateOf('spritesheet-animation').name, spritesheetSelection: options[0].value },
    });
    if (answer?.actionId !== 'submit') return undefined;
    const { name, spritesheetSelection } = answer.values ?? {};
    if (trimmed(name) === '') return warn(deps, 'Animation name is required.');
    const data = spritesheetElementData({ name, selection: spritesheetSelection, spritesheets, projectResolution: resolutionOf(deps) });
    if (!hasText(data.resourceId)) return warn(deps, 'Spritesheet animation is required.');
    const owner = ownerOf(deps, ctx);
    if (!owner.id) return fail(deps, owner.missing);
    return finish(deps, ctx, owner, data, parentId, 'Failed to create spritesheet animation.');
  }

  async function particle(deps, ctx, parentId) {
    const particles = repository(deps).particles;
    const options = getParticleOptions(particles);
    if (options.length === 0) return warn(deps, 'Create a particle effect first.');
    const answer = await deps.appService.showFormDialog({
      form: {
        title: 'Create Particle', description: 'Choose which particle effect to insert into the layout',
        fields: [
          { name: 'name', type: 'input-text', label: 'Name', required: true },
          { name: 'particleId', type: 'select', label: 'Particle', required: true, clearable: false, options: formOptions(options) },
        ],
        actions: { buttons: [CANCEL, { id: 'submit', variant: 'pr', label: 'Create Particle', validate: true }] },
      },
      defaultValues: { name: 'Particle', particleId: getFirstParticleId(particles) },
    });
    if (answer?.actionId !== 'submit') return undefined;
    const { name, particleId } = answer.values ?? {};
    if (trimmed(name) === '') return warn(deps, 'Particle name is required.');
    if (!hasText(particleId)) return warn(deps, 'Particle is required.');
    const owner = ownerOf(deps, ctx);
    if (!owner.id) return fail(deps, owner.missing);
    return finish(deps, ctx, owner, particleElementData({ name, particleId, particles, projectResolution: resolutionOf(deps) }), parentId, 'Failed to create particle.');
  }

  async function componentDialog(deps, options, openFailure) {
    try {
      return await deps.appService.showComponentDialog(options);
    } catch (error) {
      console.error(openFailure, error);
      await fail(deps, openFailure);
      return null;
    }
  }

  async function sprite(deps, ctx, parentId, template) {
    const answer = await componentDialog(deps, {
      component: 'qmw-layout-editor-sprite-create-dialog', title: 'Create Sprite', description: 'Choose the sprite image before inserting it into the layout', size: 'md',
      props: { defaultValues: { name: hasText(template?.name) ? template.name : 'Sprite' } },
      actions: { buttons: [CANCEL, { id: 'create', variant: 'pr', label: 'Create Sprite', role: 'confirm', validate: true }] },
    }, 'Failed to open sprite dialog.');
    if (answer?.actionId !== 'create') return undefined;
    const values = answer.values ?? {};
    const warning = spriteDialogWarning(values);
    if (warning) return warn(deps, warning);
    const owner = ownerOf(deps, ctx);
    if (!owner.id) return fail(deps, owner.missing);
    const data = spriteElementData({ name: trimmed(values.name), imageId: values.imageId, images: repository(deps).images, projectResolution: resolutionOf(deps) });
    return finish(deps, ctx, owner, data, parentId, 'Failed to create sprite.');
  }

  async function slider(deps, ctx, parentId, template) {
    const answer = await componentDialog(deps, {
      component: 'qmw-layout-editor-slider-create-dialog', title: 'Create Slider', description: 'Choose the slider images before inserting it into the layout', size: 'md',
      props: { direction: template?.direction === 'vertical' ? 'vertical' : 'horizontal', defaultValues: { name: hasText(template?.name) ? template.name : 'Slider' } },
      actions: { buttons: [CANCEL, { id: 'create', variant: 'pr', label: 'Create Slider', role: 'confirm', validate: true }] },
    }, 'Failed to open slider dialog.');
    if (answer?.actionId !== 'create') return undefined;
    const values = answer.values ?? {};
    const warning = sliderDialogWarning(values);
    if (warning) return warn(deps, warning);
    const owner = ownerOf(deps, ctx);
    if (!owner.id) return fail(deps, owner.missing);
    return finish(deps, ctx, owner, sliderElementData({ values, projectResolution: resolutionOf(deps) }), parentId, 'Failed to create slider.');
  }

  const FLOWS = Object.freeze({
    'container-ref-save-load-slot': saveLoadSlot, 'fragment-ref': fragment, 'spritesheet-animation': spritesheet, particle, sprite, slider,
  });

  /** The flow a tree "file-action" asks for, else undefined (the shared element-tree handler's). */
  function flowOf(detail) {
    const value = explorerActionValue(isPlainObject(detail) ? detail : {});
    const type = isPlainObject(value) && value.action === 'new-child-item' ? value.type : undefined;
    return typeof type === 'string' && Object.hasOwn(FLOWS, type) ? { flow: FLOWS[type], template: value } : undefined;
  }

  /** Runs the flow of a "file-action" detail; false when it is none of these (the shared handler's). */
  async function run(deps, detail, ctx) {
    const found = flowOf(detail);
    if (!found) return false;
    const parentId = typeof detail.itemId === 'string' && detail.itemId !== '' ? detail.itemId : null;
    try {
      await found.flow(deps, ctx, parentId, found.template);
    } catch (error) {
      console.error('[layoutEditor] Failed to create layout item', error);
      const message = isSqliteBusyError(error) ? BUSY : (typeof error?.message === 'string' && error.message !== '' ? error.message : 'Failed to create layout item.');
      await fail(deps, message);
    }
    return true;
  }

  return { run, takesOver: (detail) => flowOf(detail) !== undefined };
}
