// The resource views and pages as registry entries.
import * as waveformVisualizer from './views/waveformVisualizer/index.js';
import * as mediaResourcesView from './views/mediaResourcesView/index.js';
import * as catalogResourcesView from './views/catalogResourcesView/index.js';
import * as charactersResourcesView from './views/charactersResourcesView/index.js';
import * as keyframeTimeline from './animation/timeline/index.js';
import * as images from './media/images/index.js';
import * as sounds from './media/sounds/index.js';
import * as videos from './media/videos/index.js';
import * as fonts from './media/fonts/index.js';
import * as colors from './style/colors/index.js';
import * as variables from './style/variables/index.js';
import * as groupVariablesView from './style/variables/groupVariablesView/index.js';
import * as textStyles from './style/textStyles/index.js';
import * as textStyleResourcesView from './style/textStyles/textStyleResourcesView/index.js';
import * as spritesheetPreview from './spritesheets/preview/index.js';
import * as spritesheets from './spritesheets/index.js';
import * as characters from './characters/index.js';
import * as characterSprites from './characters/sprites/index.js';
import * as particles from './animation/particles/index.js';
import * as imagePickerDialog from './shared/imagePickerDialog.js';
import * as transforms from './style/transforms/index.js';
import * as transformThumbnail from './style/transforms/transformThumbnail.js';
import * as controls from './style/controls/index.js';
import * as animationEditor from './animation/editor/index.js';
import * as animations from './animation/animations/index.js';

export const registryEntries = {
  components: {
    catalogResourcesView, charactersResourcesView, groupVariablesView, imagePickerDialog, keyframeTimeline, mediaResourcesView,
    spritesheetPreview, textStyleResourcesView, transformThumbnail, waveformVisualizer,
  },
  pages: {
    animationEditor, animations,
    characterSprites, characters, colors, controls, fonts, images, particles, sounds, spritesheets, textStyles, transforms, variables, videos,
  },
};
