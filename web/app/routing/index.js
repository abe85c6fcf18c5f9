// Routing of the editor shell: the router, the action bus, the route tables,
// loading progress, the navigation keys and the route request handler.
export * from './routes.js';
export * from './progress.js';
export * from './actionBus.js';
export * from './webRouter.js';
export * from './navigationKeys.js';
export * from './routeRequestHandler.js';
