// Registry entries of the renderer's editor components, wired in by start-up.
import { vnPreview } from './index.js';

export const registryEntries = Object.freeze({
  components: Object.freeze({ vnPreview }),
});
