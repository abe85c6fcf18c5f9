// The story preview component's modules, as the registry and fixture pages take them.
import view from './vnPreview.view.yaml';
import { schema } from './vnPreview.schema.js';
import * as store from './vnPreview.store.js';
import * as handlers from './vnPreview.handlers.js';

export const vnPreview = Object.freeze({ schema, view, store, handlers });
