// The child index over the display library's own containers: their labels
// sit behind one prototype accessor, so renames reach the index while every
// display object keeps its fast layout.

import { Container } from 'pixi.js';
import { childByLabel, watchLabelsOn } from './childIndex.js';

watchLabelsOn(Container.prototype);

export { childByLabel };
