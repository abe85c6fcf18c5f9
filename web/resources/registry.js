// The resource views as registry entries of the group "components".
import * as waveformVisualizer from './views/waveformVisualizer/index.js';

export const registryEntries = { components: { waveformVisualizer } };
