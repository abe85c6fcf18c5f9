// The whiteboard component's modules, as the registry and fixture pages take them.
import view from './whiteboard.view.yaml';
import { schema } from './whiteboard.schema.js';
import * as store from './whiteboard.store.js';
import * as handlers from './whiteboard.handlers.js';

export const whiteboard = Object.freeze({ schema, view, store, handlers });
