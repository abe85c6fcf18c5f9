// The editor's registry: every subsystem's `registryEntries` merged, each
// group's keys in ASCII order. A subsystem joins by adding its registry here.
import { mergeRegistryEntries } from './defineElements.js';
import { registryEntries as shell } from '../app/pages/registry.js';
import { registryEntries as services } from '../app/services/registry.js';
import { registryEntries as widgets } from '../app/widgets/registry.js';
import { registryEntries as resourcePages } from '../resources/pageKit/registry.js';
import { registryEntries as renderer } from '../renderer/preview/registry.js';
import { registryEntries as sceneActions } from '../scene-actions/registry.js';
import { registryEntries as scenes } from '../scenes/registry.js';
import { registryEntries as resources } from '../resources/registry.js';
import { registryEntries as release } from '../release/registry.js';
import { registryEntries as collab } from '../collab/registry.js';
import { registryEntries as layouts } from '../layouts/registry.js';

/** Each subsystem's entries; the UI library's own elements come with its script. */
export const REGISTRY_SOURCES = [
  shell,
  services,
  widgets,
  resourcePages,
  renderer,
  sceneActions,
  scenes,
  resources,
  release,
  collab,
  layouts,
];

export const registry = mergeRegistryEntries(REGISTRY_SOURCES);
