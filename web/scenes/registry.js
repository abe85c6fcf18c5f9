// Registry entries of the scenes subsystem's components and pages, wired in by start-up.
import { whiteboard } from './whiteboard/index.js';

export const registryEntries = Object.freeze({
  components: Object.freeze({ whiteboard }),
});
