// The resource views and pages as registry entries.
import * as waveformVisualizer from './views/waveformVisualizer/index.js';
import * as mediaResourcesView from './views/mediaResourcesView/index.js';
import * as catalogResourcesView from './views/catalogResourcesView/index.js';
import * as charactersResourcesView from './views/charactersResourcesView/index.js';
import * as keyframeTimeline from './animation/timeline/index.js';
import * as images from './media/images/index.js';
import * as particles from './animation/particles/index.js';
import * as imagePickerDialog from './shared/imagePickerDialog.js';
import * as transforms from './style/transforms/index.js';
import * as transformThumbnail from './style/transforms/transformThumbnail.js';

export const registryEntries = {
  components: { catalogResourcesView, charactersResourcesView, imagePickerDialog, keyframeTimeline, mediaResourcesView, transformThumbnail, waveformVisualizer },
  pages: { images, particles, transforms },
};
