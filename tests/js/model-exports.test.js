// The project model's public names, as the editor pages import them from one
// module. A missing name would only show up when the page that needs it loads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as model from '../../web/project/model/index.js';

const FUNCTIONS = [
  // ids and enum helpers
  'generateId', 'generatePrefixedId', 'uniqueTrimmedStrings', 'isStringEnumVariable', 'toEnumOptions',
  // trees
  'flattenTreeCollection', 'flattenFolderTree', 'buildNestedTreeItems', 'createEmptyTreeCollection', 'toTreeCollection',
  // project format and resolution
  'deriveProjectFormatVersion', 'getResolutionPresetFields', 'formatResolutionAspect', 'resolutionFromPresetForm',
  'requireProjectResolution', 'formatResolutionLabel', 'scaleCollectionToResolution',
  // text styles
  'findFirstTextStyleId', 'countTextStyles', 'countTextStylesUnder',
  // usage, overview and engine data
  'findItemUsage', 'buildSectionOverview', 'toEngineProjectData',
  // line actions and event bindings
  'normalizeLineActions', 'getPayloadActions', 'normalizeBindingPayload', 'withPayload', 'resolveEventPlaceholders',
  // preload lists and scene links
  'collectScenesAssets', 'getSceneIdsToLoad', 'getLinkedSceneIds', 'getActionLinkedSceneIds', 'getReferencedSceneIds',
  'getReferencedLayoutIds', 'collectLayoutAssets', 'collectActionAssets', 'collectAssetsFromResources',
  // layouts and the element catalogue
  'isFragmentLayout', 'getElementTypeDefinition', 'createElementFromCreateType', 'compileLayoutElements',
  'canResizeElementWidth', 'canResizeElementHeight', 'getResizableEdges',
  'supportsHorizontalResize', 'supportsVerticalResize', 'getResizeHandles',
  // visibility conditions
  'toVariableTarget', 'parseVariableTarget', 'getLayoutConditionTargets', 'parseVisibilityCondition',
  'visibilityConditionToText', 'joinConditions',
  // particles and spritesheets
  'getParticleOptions', 'getFirstParticleId', 'getParticleSize', 'isBuiltInParticleTexture', 'resolveParticleTextures',
  'getImageOptions', 'getSpritesheetAnimationOptions', 'getFirstSpritesheetAnimationKey', 'parseSpritesheetAnimationKey',
  'getSpritesheetSize', 'getSpritesheetAnimationPreview', 'getClipFps', 'formatFps', 'normalizeClipFps',
  // files and transition masks
  'syncCollectionFileMetadata', 'getItemFileMimeType', 'createDefaultTransitionMask', 'maskFormFromAnimation',
  'normalizeTransitionMask', 'toEngineTransitionMask', 'getMaskDuration',
];

const VALUES = {
  DEFAULT_PROJECT_RESOLUTION: { width: 1920, height: 1080 },
  RESOLUTION_PRESET_CUSTOM: 'custom',
  resolutionPresetOptions: [{ value: '1920x1080', label: '1920x1080' }],
  CURRENT_LAYOUT_SCHEMA_VERSION: 2,
  DEFAULT_SPRITESHEET_FPS: 24,
  KEYBOARD_KEY_OPTIONS: [
    { value: 'enter', label: 'Enter' },
    { value: 'space', label: 'Space' },
    { value: 'esc', label: 'Escape' },
    { value: 'ctrl', label: 'Ctrl' },
    { value: 'left', label: 'Left Arrow' },
    { value: 'right', label: 'Right Arrow' },
    { value: 'up', label: 'Up Arrow' },
    { value: 'down', label: 'Down Arrow' },
  ],
  KEYBOARD_KEY_LABELS: {
    enter: 'Enter', space: 'Space', esc: 'Escape', ctrl: 'Ctrl',
    left: 'Left Arrow', right: 'Right Arrow', up: 'Up Arrow', down: 'Down Arrow',
  },
};

test('the model module exports every public function and constant', () => {
  const missing = FUNCTIONS.filter((name) => typeof model[name] !== 'function');
  assert.deepEqual(missing, [], 'functions missing from web/project/model/index.js');
  for (const [name, value] of Object.entries(VALUES)) assert.deepEqual(model[name], value, name);
  // Aliases are the same functions, not copies that could drift apart.
  assert.equal(model.canResizeElementWidth, model.supportsHorizontalResize);
  assert.equal(model.canResizeElementHeight, model.supportsVerticalResize);
  assert.equal(model.getResizableEdges, model.getResizeHandles);
  const commandTypes = JSON.stringify(model.COMMAND_TYPES);
  assert.ok(commandTypes.includes('"line.update_actions"'), 'the line.update_actions command is in the catalogue');
});
