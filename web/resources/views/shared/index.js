// The shared parts of the resource views, for the views and the pages built on them.
export * from './viewProps.js';
export * from './progressive.js';
export * from './mediaHelpers.js';
export * from './cardLayout.js';
export * from './emit.js';
export * from './header.js';
export * from './tagFilterPopover.js';
export * from './cardMenu.js';
export * from './groupHeader.js';
export * from './zoomControls.js';
export * from './resourcesView.js';
export * from './mediaPageView.js';
