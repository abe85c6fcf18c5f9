// Route tables, loading progress, the animation editor's query and the route
// request handler driven with recorded services.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  selectCurrentRoutePattern, resolveRouteAlias, applyLoadingProgress, loadingPercent, createRouteRequestHandler, createRouteState, ActionBus,
} from './index.js';
import { buildAnimationEditorPayload, parseAnimationEditorPayload } from '../../resources/animation/editorPayload.js';

test('route matching drops one trailing "/" and matches whole segments; the alias', () => {
  const cases = [
    ['/project', 'qmw-project'], ['/project/', 'qmw-project'], ['/projects', 'qmw-projects'],
    ['/project/images/', 'qmw-images'], ['/project/images//', undefined], ['/project/images/x', undefined],
    ['/project/releases/web-server', 'qmw-web-server'], ['/project/releases/', 'qmw-versions'],
    ['/', undefined], ['/nowhere', undefined], ['/__proto__', undefined], [undefined, undefined],
  ];
  for (const [route, element] of cases) assert.equal(selectCurrentRoutePattern(route)?.element, element, String(route));
  const alias = [
    ['/project/system-variables', '/project/controls'], ['/project/system-variables//', '/project/controls'],
    ['/project/images/', '/project/images/'], ['/', '/'], ['/constructor', '/constructor'], ['/__proto__', '/__proto__'],
  ];
  for (const [path, want] of alias) assert.equal(resolveRouteAlias(path), want, path);
});

test('loading progress rules and percentage', () => {
  const steps = [
    [{ current: 0, total: 0 }, { current: 3, total: 10 }, { current: 3, total: 10 }, 30],
    [{ current: 3, total: 10 }, { current: 12.7, total: 10 }, { current: 10, total: 10 }, 100],
    [{ current: 10, total: 10 }, { current: 0, total: 0 }, { current: 10, total: 10 }, 100],
    [{ current: 5, total: 10 }, { current: 0, total: 0 }, { current: 0, total: 0 }, 0],
    [{ current: 0, total: 0 }, { current: -4, total: Infinity }, { current: 0, total: 0 }, 0],
    [{ current: 0, total: 0 }, { current: 2.9, total: 3.5 }, { current: 2, total: 3 }, 67],
    [{ current: 0, total: 0 }, { current: 7, total: 0 }, { current: 7, total: 0 }, 0],
  ];
  for (const [before, update, after, percent] of steps) {
    const next = applyLoadingProgress(before, update);
    assert.deepEqual(next, after, JSON.stringify([before, update]));
    assert.equal(loadingPercent(next), percent);
  }
});

test('animation editor query: built from the current query, read back with the older keys', () => {
  const current = { p: 'proj', animationId: 'old', groupId: 'g0', an: 'x', ads: 'y', keep: '1' };
  assert.deepEqual(buildAnimationEditorPayload(current, { animationId: 'a1', name: 'ignored' }), { p: 'proj', keep: '1', an: 'a1' });
  assert.deepEqual(buildAnimationEditorPayload(current, { type: 'tween', groupId: 'g1', name: 'Fade', description: '' }), { p: 'proj', keep: '1', at: 'update', ag: 'g1', anm: 'Fade' });
  assert.deepEqual(buildAnimationEditorPayload({}, { type: 'transition' }), { at: 'transition' });
  const reads = [
    [{ an: 'a1', animationId: 'old' }, { animationId: 'a1', type: 'update' }],
    [{ an: '', animationId: 'old', groupId: 'g' }, { animationId: 'old', groupId: 'g', type: 'update' }],
    [{ ag: '_root', at: 'transition', anm: 'N', ads: 'D' }, { type: 'transition', name: 'N', description: 'D' }],
    [{ ag: 'g2', groupId: 'g1', at: 'other' }, { groupId: 'g2', type: 'update' }],
  ];
  for (const [query, want] of reads) {
    const got = Object.fromEntries(Object.entries(parseAnimationEditorPayload(query)).filter(([, v]) => v !== undefined));
    assert.deepEqual(got, want, JSON.stringify(query));
  }
});

// Recorded services: every call is logged; ensureRepository waits on a gate per project.
function rig({ loaded = null, failWith } = {}) {
  const log = [];
  let address = { path: '/projects', query: {} };
  const gates = new Map();
  const gate = (id) => {
    if (!gates.has(id)) {
      let open;
      const promise = new Promise((r) => { open = r; });
      gates.set(id, { promise, open });
    }
    return gates.get(id);
  };
  let alertDone;
  const projectService = {
    loadedId: loaded,
    getEnsuredProjectId: () => projectService.loadedId,
    async releaseProjectRuntime(id) { log.push(`release ${id}`); await null; projectService.loadedId = null; },
    async ensureRepository(progress) {
      const id = address.query.p;
      log.push(`ensure ${id}`);
      progress.onLoadStage({ stage: 'events', label: 'Loading events' });
      progress.onEventLoadProgress({ current: 1, total: 4, label: 'Events' });
      await gate(id).promise;
      if (failWith) throw failWith;
      progress.onHydrationProgress({ current: 4, total: 4 });
      projectService.loadedId = id;
      log.push(`loaded ${id}`);
    },
    isProjectCompatibilityError: (e) => e.code === 'project_store_format_unsupported',
    getProjectOpenErrorMessage: (e) => `Failed to open project. ${e.message}`,
  };
  const appService = {
    redirect: (path, query) => { address = { path, query: query ?? {} }; log.push(`push ${path}${query ? `?${new URLSearchParams(query)}` : ''}`); },
    replace: (path, query) => { address = { path, query: query ?? {} }; log.push(`replace ${path}?${new URLSearchParams(query)}`); },
    getCurrentProjectId: () => address.query.p,
    refreshCurrentProjectEntry: async () => {},
    showAlert: (o) => { log.push(`alert ${o.title ?? ''}|${o.message}`); return new Promise((r) => { alertDone = () => { log.push('alert closed'); r(); }; }); },
  };
  let state = createRouteState();
  const renders = [];
  const store = { getState: () => state, setState: (patch) => { state = { ...state, ...patch }; } };
  const handler = createRouteRequestHandler({ projectService, appService, store, render: () => renders.push({ ...state }) });
  return { log, gate, handler, renders, state: () => state, closeAlert: () => alertDone(), projectService };
}
const settle = () => new Promise((r) => setTimeout(r, 0));

test('route requests: the last one wins across awaits, a release comes before the next load', async () => {
  const r = rig({ loaded: 'p0' });
  const bus = new ActionBus();
  bus.subscribe((m) => r.handler.handleMessage(m));
  bus.dispatch('redirect', { path: '/project/images', payload: { p: 'p1' } });
  await settle();
  assert.equal(r.state().isLoading, true);
  assert.deepEqual(r.state().progress, { current: 1, total: 4 });
  bus.dispatch('redirect', { path: '/project/system-variables/', payload: { p: 'p2' } });
  await settle();
  r.gate('p1').open();
  await settle();
  assert.equal(r.state().currentRoute, '/project/controls', 'the older request does not finish');
  assert.equal(r.state().isLoading, true);
  r.gate('p2').open();
  await settle();
  assert.deepEqual(r.log, ['push /project/images?p=p1', 'release p0', 'ensure p1', 'push /project/controls?p=p2', 'ensure p2', 'loaded p1', 'loaded p2']);
  assert.deepEqual({ ...r.state(), progress: undefined }, { currentRoute: '/project/controls', isLoading: false, isMobileSheetOpen: false, progress: undefined });

  // Same project: no loading state; leaving project routes releases it.
  r.log.length = 0;
  await r.handler.handleRouteRequest({ path: '/project/sounds', payload: { p: 'p2' }, shouldUpdateHistory: true });
  assert.ok(r.renders.every((s) => s.currentRoute !== '/project/sounds' || !s.isLoading));
  await r.handler.handleRouteRequest({ path: '/projects', payload: {} });
  assert.deepEqual(r.log, ['push /project/sounds?p=p2', 'ensure p2', 'loaded p2', 'release p2']);
  r.log.length = 0;
  r.gate('p3').open();
  await r.handler.handleRouteRequest({ path: '/project/system-variables', payload: { p: 'p3', q: 'x' } });
  assert.equal(r.log[0], 'replace /project/controls?p=p3&q=x', 'the alias replaces the entry without a push');
});

test('a compatibility error awaits "Incompatible Project" and ends on "/projects"; others alert without waiting', async () => {
  const err = Object.assign(new Error('incompatible project with version 9'), { code: 'project_store_format_unsupported' });
  const r = rig({ failWith: err });
  const done = r.handler.handleRouteRequest({ path: '/project', payload: { p: 'old' }, shouldUpdateHistory: true });
  r.gate('old').open();
  await settle();
  assert.equal(r.log.at(-1), 'alert Incompatible Project|Failed to open project. incompatible project with version 9');
  assert.equal(r.state().currentRoute, '/project', 'the route changes only after the alert');
  r.closeAlert();
  await done;
  assert.deepEqual(r.log.slice(-2), ['alert closed', 'push /projects']);
  assert.equal(r.state().currentRoute, '/projects');
  assert.equal(r.state().isLoading, false);

  const other = rig({ failWith: new Error('unable to open database file') });
  const run = other.handler.handleRouteRequest({ path: '/project', payload: { p: 'x' }, shouldUpdateHistory: true });
  other.gate('x').open();
  await run;
  assert.deepEqual(other.log.slice(-2), ['alert |Failed to open project. unable to open database file', 'push /projects']);
});

test('the bus delivers in subscription order, payloads default to {}, a failing request is logged', async () => {
  const bus = new ActionBus();
  const seen = [];
  bus.subscribe((m) => seen.push(['a', m]));
  bus.pipe().subscribe((m) => seen.push(['b', m]));
  bus.dispatchCall('x', 0)();
  bus.dispatch('y', { v: 1 });
  assert.deepEqual(seen, [['a', { action: 'x', payload: {} }], ['b', { action: 'x', payload: {} }], ['a', { action: 'y', payload: { v: 1 } }], ['b', { action: 'y', payload: { v: 1 } }]]);

  const logged = [];
  const r = rig({ loaded: 'p0' });
  r.projectService.releaseProjectRuntime = async () => { throw new Error('busy'); };
  const handler = createRouteRequestHandler({
    projectService: r.projectService,
    appService: { redirect() {}, replace() {}, getCurrentProjectId: () => undefined, refreshCurrentProjectEntry: async () => {}, showAlert() {} },
    store: { getState: () => ({}), setState() {} },
    render() {},
    logError: (...a) => logged.push(a),
  });
  await handler.handleMessage({ action: 'redirect', payload: { path: '/projects' } });
  assert.equal(logged[0][0], 'Failed to navigate:');
  assert.equal(handler.handleMessage({ action: 'panel-resize', payload: {} }), undefined);
});
