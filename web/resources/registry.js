// The resource views and pages as registry entries.
import * as waveformVisualizer from './views/waveformVisualizer/index.js';
import * as mediaResourcesView from './views/mediaResourcesView/index.js';
import * as catalogResourcesView from './views/catalogResourcesView/index.js';
import * as charactersResourcesView from './views/charactersResourcesView/index.js';
import * as keyframeTimeline from './animation/timeline/index.js';
import * as images from './media/images/index.js';
import * as spritesheetPreview from './spritesheets/preview/index.js';
import * as spritesheets from './spritesheets/index.js';
import * as characters from './characters/index.js';
import * as characterSprites from './characters/sprites/index.js';

export const registryEntries = {
  components: { catalogResourcesView, charactersResourcesView, keyframeTimeline, mediaResourcesView, spritesheetPreview, waveformVisualizer },
  pages: { characterSprites, characters, images, spritesheets },
};
