// The sections of the layout edit panel for one element, as data the view
// renders row by row. Which sections and rows appear follows the element
// type's capabilities (the model's catalogue) and the layout flags; there is
// no second table of types here.
//
// A row is one of: "value" (a clickable value with a popover), "segmented",
// "select", "images" (image bars), "chips", "summary", "list" (the action
// list), "spritesheet" (the preview), "overrides" (the conditional rules).
import { getElementTypeDefinition } from '../../project/model/elementCatalogue.js';
import { getSpritesheetAnimationOptions, makeSpritesheetAnimationKey, getSpritesheetAnimationPreview } from '../../project/model/spritesheetClips.js';
import { getParticleOptions } from '../../project/model/particleTextures.js';
import { getNumericRuntimeFieldOptions } from '../../scene-actions/runtimeActions.js';
import { normalizeBlur } from '../../scene-actions/shared/filterEffects.js';
import { isPlainObject } from '../../values/values.js';
import { attributeEntries, conditionSummary, conditionTargets, splitWhen } from '../conditions/conditions.js';
import { INTERACTIONS } from './shownValues.js';
import { anchorOptions, fragmentOptions, nameOf, ownItem, soundOptions, textStyleOptions } from './options.js';
import { layoutFlags } from './shownValues.js';

const hasText = (v) => typeof v === 'string' && v !== '';
const NONE = Object.freeze({ label: 'None', value: '' });

export const CHILD_INTERACTIONS = Object.freeze([
  ['hover', 'Hover'], ['click', 'Click'], ['rightClick', 'Right Click'], ['scrollUp', 'Scroll Up'], ['scrollDown', 'Scroll Down'],
].map(([key, label]) => Object.freeze({ key, label })));

export const IMAGE_VARIANTS = Object.freeze([['imageId', 'Default'], ['hoverImageId', 'Hover'], ['clickImageId', 'Click']]);
export const TEXT_STYLE_VARIANTS = Object.freeze([['hoverTextStyleId', 'Hover'], ['clickTextStyleId', 'Clicked']]);
export const SOUND_VARIANTS = Object.freeze([['hoverSoundId', 'Hover'], ['clickSoundId', 'Click']]);

const valueRow = (name, { icon = '', label = '', value, meta = '', form = 'number' }) => ({
  kind: 'value', name, icon, label, value: value === undefined || value === null ? '' : String(value), meta, form,
});
const segmented = (name, label, options, value) => ({ kind: 'segmented', name, label, options, value });
const select = (name, label, options, value) => ({ kind: 'select', name, label, options, value });
const AUTO_FIXED = [{ label: 'Auto', value: 'auto' }, { label: 'Fixed', value: 'fixed' }];

/** Blur as the summary shows it ("No blur" when none). */
export function blurSummary(blur) {
  if (!isPlainObject(blur)) return 'No blur';
  const b = normalizeBlur(blur);
  return `X ${b.x}, Y ${b.y}, quality ${b.quality}, kernel ${b.kernelSize}, ${b.repeatEdgePixels ? 'repeat edge' : 'no repeat edge'}`;
}

/** The pagination summary of a save/load slot container. */
export const paginationSummary = (values) => (values.paginationMode === 'paginated'
  ? `Paginated: runtime.saveLoadPagination • ${values.paginationSize} per page`
  : 'Continuous');

function imageBar(name, label, images, values) {
  const image = ownItem(images, values[name]);
  return { name, label, has: hasText(values[name]), fileId: image ? image.thumbnailFileId || image.fileId || '' : '', text: image ? nameOf(images, values[name]) : 'Not set' };
}

function positionSection(values) {
  return { id: 'position', title: 'Position', rows: [valueRow('x', { icon: 'x', value: values.x }), valueRow('y', { icon: 'y', value: values.y })] };
}

function sizeRows(flags, values) {
  const rows = [];
  if (flags.supportsWidthMode) rows.push(segmented('widthMode', 'Width', AUTO_FIXED, flags.widthMode));
  if (flags.supportsHeightMode) rows.push(segmented('heightMode', 'Height', AUTO_FIXED, flags.heightMode));
  if (flags.showWidthField) rows.push(valueRow('width', { icon: 'w', value: values.width }));
  if (flags.showHeightField) rows.push(valueRow('height', { icon: 'h', value: values.height }));
  if (flags.showAspectRatioMode) rows.push(segmented('aspectRatioMode', 'Ratio', [{ label: 'Free', value: 'free' }, { label: 'Fixed', value: 'fixed' }], values.aspectRatioMode));
  return rows;
}

const opacityRow = (values) => valueRow('opacity', { label: 'Opacity', value: values.opacity, form: 'opacity' });

function visibilitySection(values, ctx) {
  const { visibilityCondition } = splitWhen(values.$when);
  const targets = conditionTargets({ variables: ctx.variablesData, isInsideSaveLoadSlot: ctx.isInsideSaveLoadSlot });
  const rows = visibilityCondition ? [{ kind: 'summary', name: 'visibilityCondition', text: conditionSummary(visibilityCondition, { targets, characters: ctx.charactersData }) }] : [];
  return { id: 'visibilityCondition', title: 'Visibility', plus: true, rows };
}

function actionsSection(values) {
  return { id: 'actions', title: 'Actions', plus: true, rows: values.actions.length > 0 ? [{ kind: 'list', name: 'actions', items: values.actions }] : [] };
}

function overridesSection(values, capabilities, ctx) {
  const targets = conditionTargets({ variables: ctx.variablesData, isInsideSaveLoadSlot: ctx.isInsideSaveLoadSlot });
  const rules = values.conditionalOverrides.map((rule, index) => {
    const attributes = attributeEntries(rule, capabilities, { textStyles: ctx.textStylesData, images: ctx.imagesData });
    return { index: String(index), summary: conditionSummary(rule.when, { targets, characters: ctx.charactersData }), attributes, hasAttributes: attributes.length > 0 };
  });
  return { id: 'conditionalOverrides', title: 'Conditional', plus: true, rows: rules.length > 0 ? [{ kind: 'overrides', name: 'conditionalOverrides', rules }] : [] };
}

/**
 * The sections of a layout's element.
 * @param {object} values the shown values (with `type`)
 * @param {object} ctx {isInsideDirectedContainer, isInsideSaveLoadSlot, projectResolution, and the collections *Data}
 */
export function layoutSections(values, ctx = {}) {
  const type = values.type;
  const { capabilities: c } = getElementTypeDefinition(type);
  const flags = layoutFlags(values, values);
  const out = [];
  if (ctx.isInsideDirectedContainer !== true) out.push(positionSection(values));
  if (flags.showLayoutSizeSection) out.push({ id: 'layout', title: 'Layout', rows: sizeRows(flags, values) });
  out.push({
    id: 'appearance', title: 'Appearance',
    rows: [opacityRow(values), ...(c.supportsAnchor ? [select('anchor', 'Anchor', anchorOptions(), { x: values.anchorX ?? 0, y: values.anchorY ?? 0 })] : [])],
  });
  if (c.supportsDirection) {
    const options = [{ label: 'Absolute', value: 'absolute' }, { label: 'Horizontal', value: 'horizontal' }, { label: 'Vertical', value: 'vertical' }];
    const rows = [segmented('direction', 'Direction', options, values.direction)];
    if (flags.showsGapField) rows.push(valueRow('gapX', { label: 'Gap X', value: values.gapX }), valueRow('gapY', { label: 'Gap Y', value: values.gapY }));
    out.push({ id: 'direction', title: 'Direction', rows });
  }
  if (c.supportsScroll) out.push({ id: 'scroll', title: 'Scroll', rows: [segmented('scroll', 'Scroll', [{ label: 'Disabled', value: false }, { label: 'Enabled', value: true }], values.scroll === true)] });
  if (c.supportsChildInteractionInheritance) {
    const passed = CHILD_INTERACTIONS.filter((i) => values[i.key]?.inheritToChildren === true);
    out.push({
      id: 'childInteraction', title: 'Child Interaction', plus: passed.length < CHILD_INTERACTIONS.length,
      rows: passed.length > 0 ? [{ kind: 'chips', name: 'childInteraction', chips: passed.map((i) => ({ key: i.key, label: i.label })) }] : [],
    });
  }
  if (c.supportsSpritesheetAnimation) {
    const key = makeSpritesheetAnimationKey(values.resourceId, values.animationName);
    const preview = getSpritesheetAnimationPreview(ctx.spritesheetsData, values.resourceId, values.animationName);
    out.push({
      id: 'spritesheet', title: 'Spritesheet',
      rows: [
        { kind: 'spritesheet', name: 'spritesheetPreview', fileId: preview.fileId ?? '', atlas: preview.atlas, animation: preview.animation, animationName: values.animationName ?? '' },
        select('spritesheetSelection', 'Animation', getSpritesheetAnimationOptions(ctx.spritesheetsData).map(({ label, value }) => ({ label, value })), key),
      ],
    });
  }
  if (c.supportsParticleSelection) out.push({ id: 'particle', title: 'Particle', rows: [select('particleId', 'Effect', getParticleOptions(ctx.particlesData), values.particleId)] });
  if (c.supportsSpriteImages) {
    const bars = IMAGE_VARIANTS.filter(([name]) => hasText(values[name])).map(([name, label]) => imageBar(name, label, ctx.imagesData, values));
    out.push({ id: 'images', title: 'Image', plus: bars.length < IMAGE_VARIANTS.length, rows: bars.length > 0 ? [{ kind: 'images', bars }] : [] });
  }
  if (c.supportsSpriteBlur) {
    out.push({ id: 'blur', title: 'Blur', plus: !isPlainObject(values.blur), rows: isPlainObject(values.blur) ? [{ kind: 'summary', name: 'blur', text: blurSummary(values.blur) }] : [] });
  }
  if (c.supportsSliderImages) {
    out.push({ id: 'slider-images', title: 'Slider Bar', rows: [{ kind: 'images', bars: [imageBar('barImageId', 'Default', ctx.imagesData, values), imageBar('hoverBarImageId', 'Hover', ctx.imagesData, values)] }] });
    out.push({ id: 'slider-thumb', title: 'Slider Thumb', rows: [{ kind: 'images', bars: [imageBar('thumbImageId', 'Default', ctx.imagesData, values), imageBar('hoverThumbImageId', 'Hover', ctx.imagesData, values)] }] });
  }
  if (c.supportsSliderValues) {
    const rows = [select('sliderRuntimeValueId', 'Value', [{ label: 'Manual', value: '' }, ...getNumericRuntimeFieldOptions()], values.sliderRuntimeValueId)];
    if (values.sliderRuntimeValueId === '') rows.push(valueRow('sliderManualInitialValue', { label: 'Initial', value: values.sliderManualInitialValue }));
    rows.push(valueRow('min', { label: 'Min', value: values.min }), valueRow('max', { label: 'Max', value: values.max }), valueRow('step', { label: 'Step', value: values.step }));
    out.push({ id: 'slider-values', title: 'Slider Values', rows });
  }
  if (c.supportsTextEditing) out.push({ id: 'text', title: 'Text', rows: [valueRow('text', { label: 'Text', value: values.text, form: 'text' })] });
  if (c.supportsTextRevealEffect) {
    const options = [{ label: 'Typewriter', value: 'typewriter' }, { label: 'Soft Wipe', value: 'softWipe' }, { label: 'None', value: 'none' }];
    out.push({ id: 'revealing', title: 'Revealing', rows: [segmented('revealEffect', 'Effect', options, values.revealEffect)] });
  }
  if (c.supportsTextStyles) {
    const styles = textStyleOptions(ctx.textStylesData);
    const rows = [select('textStyleId', 'Default', styles, values.textStyleId)];
    for (const [name, label] of TEXT_STYLE_VARIANTS) if (hasText(values[name])) rows.push(select(name, label, [NONE, ...styles], values[name]));
    out.push({ id: 'textStyles', title: 'Text Styles', plus: TEXT_STYLE_VARIANTS.some(([name]) => !hasText(values[name])), rows });
  }
  if (c.supportsSoundSelection) {
    const sounds = soundOptions(ctx.soundsData);
    const rows = SOUND_VARIANTS.filter(([name]) => hasText(values[name])).map(([name, label]) => select(name, label, [NONE, ...sounds], values[name]));
    out.push({ id: 'sounds', title: 'Sound', plus: SOUND_VARIANTS.some(([name]) => !hasText(values[name])), rows });
  }
  if (c.supportsTextAlignment) {
    const options = [{ label: 'Left', value: 'left' }, { label: 'Center', value: 'center' }, { label: 'Right', value: 'right' }];
    out.push({ id: 'textAlignment', title: 'Text Alignment', rows: [segmented('textStyle.align', 'Alignment', options, values.textStyle?.align ?? 'left')] });
  }
  out.push(visibilitySection(values, ctx));
  if (type === 'fragment-ref') out.push({ id: 'fragment', title: 'Fragment', rows: [select('fragmentLayoutId', 'Fragment', fragmentOptions(ctx.layoutsData), values.fragmentLayoutId)] });
  if (type === 'container-ref-save-load-slot') out.push({ id: 'pagination', title: 'Pagination', rows: [{ kind: 'summary', name: 'pagination', text: paginationSummary(values) }] });
  if (c.supportsActions) out.push(actionsSection(values));
  if (c.supportsTextStyles || c.supportsSpriteImages) out.push(overridesSection(values, c, ctx));
  return out;
}

/** The sections of a control's element. */
export function controlSections(values, ctx = {}) {
  const { capabilities: c } = getElementTypeDefinition(values.type);
  const flags = layoutFlags(values, values);
  const out = [];
  if (ctx.isInsideDirectedContainer !== true) out.push(positionSection(values));
  if (values.type !== 'fragment-ref') {
    const rows = [];
    if (flags.supportsWidthMode) rows.push(segmented('widthMode', 'Width', AUTO_FIXED, flags.widthMode));
    if (!(flags.supportsWidthMode && flags.widthMode === 'auto')) rows.push(valueRow('width', { icon: 'w', value: values.width }));
    rows.push(valueRow('height', { icon: 'h', value: values.height }));
    out.push({ id: 'layout', title: 'Layout', rows });
  }
  out.push({ id: 'appearance', title: 'Appearance', rows: [opacityRow(values)] });
  out.push(visibilitySection(values, ctx));
  if (c.supportsActions) out.push(actionsSection(values));
  return out;
}

export { INTERACTIONS };
