// The shared resource-page machinery in headless Chromium, on pages the host
// serves itself: a colours and a text styles catalog page and an images media
// page built on the page factories (stub explorer, grid and forms), over the
// real projectService on a project made from the default template.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { openHostPage } from './lib/fixtureSession.js';
import { filePart, makePng } from './lib/mediaFixtures.js';

const IN_USE = 'Cannot delete resource, it is currently in use.';
let session;
let host;
let page;
const errors = [];
before(async () => {
  let projectPath;
  session = await openHostPage({
    name: 'resource-pages', entry: 'tests/e2e/fixtures/resourcePages/resource-pages.js', prefix: 'qz-resource-pages',
    prepare: (dir) => {
      projectPath = path.join(dir, 'Pages project');
      mkdirSync(projectPath);
    },
    onPage: (p) => p.on('pageerror', (e) => errors.push(String(e))),
  });
  ({ host, page } = session);
  await page.evaluate((p) => window.rp.setup({ projectId: 'pagesTale1', projectPath: p, create: true }), projectPath);
});
after(async () => {
  await session?.close();
});

const run = (fn, arg) => page.evaluate(fn, arg);

test('folders on a catalog page: created, nested, renamed through the dialog, deleted', async () => {
  const got = await run(async () => {
    const { page: p, idle, projectService: ps, alerts } = window.rp;
    const c = p('fx-colors-page');
    const colors = () => ps.getRepositoryState().colors.items;
    const named = (name) => Object.keys(colors()).filter((id) => colors()[id].name === name);
    c.explorer.emit('file-action', { value: 'new-item', itemId: null });
    await idle();
    await idle();
    const folderId = named('New Folder')[0];
    const out = { topLevel: ps.getRepositoryState().colors.tree.some((n) => n.id === folderId), selected: c.el.readState().selectedFolderId === folderId,
      explorerSelected: c.explorer.selectedId === folderId };
    c.explorer.emit('file-action', { item: { value: 'new-child-folder' }, itemId: folderId });
    await idle();
    const childId = named('New Folder').find((id) => id !== folderId);
    out.nested = ps.getState().colors.items[childId].parentId === folderId;

    c.el.openFolder({ folderId });
    await idle();
    out.dialog = [c.folderDialog.dataset.open, c.folderForm.values.name, c.folderForm.resets];
    c.folderForm.emit('form-action', { actionId: 'submit', values: { name: '   ' } });
    await idle();
    out.emptyName = [alerts.at(-1), c.folderDialog.dataset.open];
    c.folderForm.emit('form-action', { actionId: 'submit', values: { name: 'Palette "one" <b>' } });
    await idle();
    await idle();
    out.renamed = [colors()[folderId].name, c.folderDialog.dataset.open];
    c.explorer.emit('file-action', { value: 'rename-item-confirmed', itemId: childId, newName: 'Inner' });
    await idle();
    out.innerRenamed = colors()[childId].name;

    const revision = ps.getRepositoryRevision();
    for (const itemId of ['__proto__', 'constructor', 'nope']) c.explorer.emit('file-action', { value: 'delete-item', itemId });
    c.explorer.emit('file-action', { value: 'rename-item-confirmed', itemId: 'constructor', newName: 'x' });
    await idle();
    out.unknownIdsChangeNothing = ps.getRepositoryRevision() === revision;

    c.explorer.emit('file-action', { value: 'delete-item', itemId: folderId });
    await idle();
    await idle();
    out.deleted = [Boolean(colors()[folderId]), Boolean(colors()[childId]), c.explorer.items.some((r) => r.id === folderId)];
    out.alertCount = alerts.length;
    return out;
  });
  assert.deepEqual(got, {
    topLevel: true, selected: true, explorerSelected: true, nested: true,
    dialog: ['true', 'New Folder', 1],
    emptyName: [{ message: 'Folder name is required.', title: 'Warning' }, 'true'],
    renamed: ['Palette "one" <b>', 'false'], innerRenamed: 'Inner', unknownIdsChangeNothing: true,
    deleted: [false, false, false], alertCount: 1,
  });
});

test('drops: above the first item of a folder moves there; inside a plain item does nothing', async () => {
  const got = await run(async () => {
    const { page: p, idle, projectService: ps } = window.rp;
    const c = p('fx-colors-page');
    const state = () => ps.getRepositoryState().colors;
    c.explorer.emit('file-action', { value: { action: 'new-child-item', type: 'color', name: 'Teal', hex: '#008080' }, itemId: null });
    await idle();
    await idle();
    const tealId = Object.keys(state().items).find((id) => state().items[id].name === 'Teal');
    const out = { selected: c.el.readState().selectedItemId === tealId, rootGroup: c.grid.shown()[0] };
    const folder = state().tree.find((n) => state().items[n.id].type === 'folder');
    const firstId = folder.children[0].id;
    c.explorer.emit('target-changed', { source: c.explorer.row(tealId), target: c.explorer.row(firstId), position: 'above' });
    await idle();
    await idle();
    out.moved = [state().tree.find((n) => n.id === folder.id).children.slice(0, 2).map((n) => n.id), [tealId, firstId]];
    out.topLevelGone = !state().tree.some((n) => n.id === tealId);
    out.gridFolder = c.grid.shown().find(([id]) => id === folder.id)[1].slice(0, 2);
    const revision = ps.getRepositoryRevision();
    c.explorer.emit('target-changed', { source: c.explorer.row(tealId), target: c.explorer.row(firstId), position: 'inside' });
    await idle();
    out.insidePlainItem = ps.getRepositoryRevision() === revision;
    window.rp.tealId = tealId;
    return { ...out, tealId, firstId };
  });
  assert.equal(got.selected, true);
  assert.deepEqual(got.rootGroup, ['_root', [got.tealId]]);
  assert.deepEqual(got.moved[0], got.moved[1]);
  assert.equal(got.topLevelGone, true);
  assert.deepEqual(got.gridFolder, [got.tealId, got.firstId]);
  assert.equal(got.insidePlainItem, true);
});

test('the delete guard on colours, images and text styles', async () => {
  const got = await run(async () => {
    const { page: p, idle, projectService: ps, alerts } = window.rp;
    const out = {};
    const lastAlert = () => alerts.at(-1)?.message;
    // a colour used only by a text style stays
    const c = p('fx-colors-page');
    const styled = ps.getState().textStyles.items[Object.keys(ps.getState().textStyles.items).find((id) => ps.getState().textStyles.items[id].type === 'textStyle')].colorId;
    const a0 = alerts.length;
    c.explorer.emit('file-action', { value: 'delete-item', itemId: styled });
    await idle();
    out.styledColour = [lastAlert(), Boolean(ps.getRepositoryState().colors.items[styled])];

    // a colour used only in a scene goes
    const sceneId = ps.getState().story.initialSceneId;
    await ps.setActiveSceneId(sceneId);
    const lineId = Object.keys(ps.getState().lines)[0];
    const tealId = window.rp.tealId;
    const lineResult = await ps.updateLineActions({ lineId, data: { background: { resourceId: tealId } } });
    out.lineWritten = lineResult?.valid !== false;
    out.usedInScene = (await ps.checkResourceUsage({ itemId: tealId, checkTargets: ['scenes'] })).isUsed;
    const before = alerts.length;
    c.explorer.emit('file-action', { value: 'delete-item', itemId: tealId });
    await idle();
    out.sceneColourGone = [!ps.getRepositoryState().colors.items[tealId], alerts.length === before];

    // a folder holding one used image refuses with the image's message
    const m = p('fx-images-page');
    const images = () => ps.getRepositoryState().images.items;
    let usedImage;
    for (const id of Object.keys(images())) {
      if (images()[id].type !== 'image') continue;
      if ((await ps.checkResourceUsage({ itemId: id, checkTargets: ['scenes', 'layouts', 'controls'] })).isUsed) { usedImage = id; break; }
    }
    m.explorer.emit('file-action', { value: 'new-item', itemId: null });
    await idle();
    await idle();
    const holder = Object.keys(images()).find((id) => images()[id].name === 'New Folder');
    m.explorer.emit('target-changed', { source: m.explorer.row(usedImage), target: m.explorer.row(holder), position: 'inside' });
    await idle();
    await idle();
    const count = alerts.length;
    m.explorer.emit('file-action', { value: 'delete-item', itemId: holder });
    await idle();
    out.usedImageFolder = [lastAlert(), Boolean(images()[holder]), Boolean(images()[usedImage])];
    out.mediaGroupOfHolder = m.grid.shown().find(([id]) => id === holder);
    window.rp.imageFolder = holder;
    window.rp.usedImage = usedImage;

    // text styles: the template's folder holds them all; a used style stays; a duplicate lands after its source
    const t = p('fx-text-styles-page');
    const styles = () => ps.getRepositoryState().textStyles;
    const styleFolder = styles().tree[0].id;
    const n = alerts.length;
    t.explorer.emit('file-action', { value: 'delete-item', itemId: styleFolder });
    await idle();
    out.styleFolder = [lastAlert(), Boolean(styles().items[styleFolder])];
    const first = styles().tree[0].children[0].id;
    t.explorer.emit('file-action', { value: 'duplicate-item', itemId: first });
    await idle();
    await idle();
    const copy = styles().tree[0].children[1].id;
    out.duplicate = [styles().items[copy].name === styles().items[first].name, styles().items[copy].colorId === styles().items[first].colorId, t.el.readState().selectedItemId === copy];
    const revision = ps.getRepositoryRevision();
    t.explorer.emit('file-action', { value: 'duplicate-item', itemId: styleFolder });
    await idle();
    out.folderNotDuplicated = ps.getRepositoryRevision() === revision;
    return out;
  });
  assert.deepEqual(got, {
    styledColour: [IN_USE, true],
    lineWritten: true, usedInScene: true, sceneColourGone: [true, true],
    usedImageFolder: [IN_USE, true, true],
    mediaGroupOfHolder: got.mediaGroupOfHolder,
    styleFolder: ['At least one text style must remain.', true],
    duplicate: [true, true, true], folderNotDuplicated: true,
  });
  assert.equal(got.mediaGroupOfHolder[1].length, 1);
});

test('tags made from the filter and from the detail select, saved on the item', async () => {
  const got = await run(async () => {
    const { page: p, idle, projectService: ps, alerts } = window.rp;
    const c = p('fx-colors-page');
    const tags = () => ps.getRepositoryState().tags?.colors?.items ?? {};
    const tagNamed = (name) => Object.keys(tags()).find((id) => tags()[id].name === name);
    const out = {};
    c.grid.emit('tag-filter-add-option-click', {});
    await idle();
    out.filterDialog = [c.tagDialog.dataset.open, c.el.readState().createTagContext.mode];
    c.tagForm.emit('form-action', { actionId: 'submit', values: { name: ' ' } });
    await idle();
    out.emptyTag = [alerts.at(-1), c.tagDialog.dataset.open];
    c.tagForm.emit('form-action', { actionId: 'submit', values: { name: 'Warm' } });
    await idle();
    await idle();
    const warm = tagNamed('Warm');
    out.filter = [c.tagDialog.dataset.open, c.el.readViewData().selectedTagFilterValues, c.grid.shown()];

    c.grid.emit('tag-filter-change', { tagIds: [] });
    const white = Object.keys(ps.getState().colors.items).find((id) => ps.getState().colors.items[id].name === 'White');
    c.explorer.emit('item-click', { id: white, itemId: white, isFolder: false });
    await idle();
    c.tagSelect.emit('draft-value-change', { value: [warm] });
    c.tagSelect.emit('add-option-click', {});
    await idle();
    out.itemDialog = [c.tagDialog.dataset.open, c.el.readState().createTagContext];
    c.tagForm.emit('form-action', { actionId: 'submit', values: { name: 'Cool' } });
    await idle();
    await idle();
    const cool = tagNamed('Cool');
    out.drafts = [c.el.readViewData().detailTagDraftValues, c.el.readState().isDetailTagSelectOpen, c.el.readState().detailTagIdsDirty];
    c.tagSelect.emit('value-change', { value: [warm, cool] });
    await idle();
    await idle();
    out.saved = [ps.getRepositoryState().colors.items[white].tagIds, c.el.readViewData().selectedItemTagIds, c.el.readState().detailTagIdsDirty];
    c.grid.emit('tag-filter-change', { value: [cool] });
    await idle();
    out.filtered = c.grid.shown();
    c.grid.emit('tag-filter-change', { value: [] });
    c.grid.emit('search-input', { value: 'COOL' });
    await idle();
    out.searchByTag = c.grid.shown();
    c.grid.emit('search-input', {});
    return { ...out, warm, cool, white };
  });
  assert.deepEqual(got.filterDialog, ['true', 'filter']);
  assert.deepEqual(got.emptyTag, [{ message: 'Tag name is required.', title: 'Warning' }, 'true']);
  assert.deepEqual(got.filter, ['false', [got.warm], []]);
  assert.deepEqual(got.itemDialog, ['true', { mode: 'item', itemId: got.white, draftTagIds: [got.warm] }]);
  assert.deepEqual(got.drafts, [[got.warm, got.cool], true, true]);
  assert.deepEqual(got.saved, [[got.warm, got.cool], [got.warm, got.cool], false]);
  assert.deepEqual(got.filtered.map(([, ids]) => ids), [[got.white]]);
  assert.deepEqual(got.searchByTag.map(([, ids]) => ids), [[got.white]]);
});

test('uploads into a folder: placeholders while working, none left, the outcome of each run', async () => {
  const good = (name) => filePart(makePng(40, 30), name, 'image/png');
  const broken = filePart([1, 2, 3, 4], 'broken.png', 'image/png');
  const got = await run(async (files) => {
    const { page: p, idle, projectService: ps, uploadLog, alerts } = window.rp;
    const m = p('fx-images-page');
    const folder = window.rp.imageFolder;
    const inFolder = () => (ps.getRepositoryState().images.tree.find((n) => n.id === folder)?.children ?? []).map((n) => ps.getRepositoryState().images.items[n.id].name);
    const runOnce = async (options) => {
      uploadLog.length = 0;
      const result = await m.el.uploadInto({ parentId: folder, ...options });
      await idle();
      return { result: { ...result, error: result.error ? String(result.error.message ?? result.error) : undefined }, placeholders: uploadLog[0], left: m.el.readState().pendingUploads.length, names: inFolder() };
    };
    const out = {};
    out.skipping = await runOnce({ files: [files.one, files.broken, files.three], missingForFailures: true });
    out.stopping = await runOnce({ files: [files.four, files.broken, files.five] });
    out.stoppingAlert = alerts.at(-1)?.title;
    out.aborted = await runOnce({ files: [files.one, files.three], createNothing: true });
    return out;
  }, { one: good('one.png'), broken, three: good('three.final.png'), four: good('four.png'), five: good('five.png') });
  const { skipping, stopping, aborted } = got;
  assert.deepEqual(skipping.result, { status: 'ok', successfulUploadCount: 2, error: undefined });
  assert.deepEqual(skipping.placeholders, ['one', 'broken', 'three.final']);
  assert.equal(skipping.left, 0);
  assert.deepEqual(skipping.names.slice(-2), ['one', 'three.final']);
  assert.equal(stopping.result.status, 'upload-failed');
  assert.deepEqual([stopping.left, stopping.names.slice(-1), got.stoppingAlert], [0, ['four'], 'Error']);
  assert.deepEqual([aborted.result.status, aborted.left, aborted.placeholders, aborted.names.length], ['create-aborted', 0, ['one', 'three.final'], stopping.names.length]);
});

test('keys in the scope: Ctrl+D pages to the last row, "+" zooms the grid', async () => {
  await run(async () => {
    const c = window.rp.page('fx-colors-page');
    c.grid.zooms.length = 0;
    c.explorer.selectItem({ itemId: c.explorer.visibleRows()[0].id });
    c.scope.focus();
  });
  await page.keyboard.press('Control+d');
  await page.keyboard.press('+');
  const got = await run(() => {
    const c = window.rp.page('fx-colors-page');
    const rows = c.explorer.visibleRows();
    return { selected: c.explorer.selectedId, last: rows.at(-1).id, rows: rows.length, zooms: c.grid.zooms, storeItem: c.el.readState().selectedItemId ?? c.el.readState().selectedFolderId };
  });
  assert.ok(got.rows > 1);
  assert.deepEqual([got.selected, got.storeItem, got.zooms], [got.last, got.last, ['in']]);
  assert.deepEqual(errors, []);
});

test('layouts, layout elements, scene folders and sprites through their explorer factories', async () => {
  const got = await run(async () => {
    const { resourcePages: f, projectService: ps, alerts } = window.rp;
    const refreshed = [];
    const refresh = (deps, o) => { refreshed.push(o); };
    const deps = { projectService: ps, appService: { showAlert: async (a) => { alerts.push(a); } } };
    const act = (handlers, detail) => handlers.handleFileExplorerAction(deps, { detail });
    const lastAlert = () => alerts.at(-1)?.message;
    const layouts = () => ps.getState().layouts.items;
    const out = {};

    const L = f.createLayoutExplorerActionHandlers({ refresh });
    await act(L, { value: 'new-item', itemId: null });
    out.layoutFolder = [Object.values(layouts()).some((i) => i.type === 'folder' && i.name === 'New Folder'), refreshed.at(-1)];
    const layoutIds = Object.keys(layouts()).filter((id) => layouts()[id].type === 'layout');
    let usedLayout;
    for (const id of layoutIds) if ((await ps.checkResourceUsage({ itemId: id, checkTargets: ['scenes'] })).isUsed) { usedLayout = id; break; }
    await act(L, { value: 'duplicate-item', itemId: usedLayout });
    const copy = refreshed.at(-1).selectedItemId;
    out.duplicate = [layouts()[copy]?.name === layouts()[usedLayout].name, Object.keys(layouts()[copy].elements).length === Object.keys(layouts()[usedLayout].elements).length];

    const E = f.createLayoutElementExplorerActionHandlers({ refresh, getLayoutId: () => copy });
    await act(E, { value: { action: 'new-child-item', type: 'text', name: 'Caption', x: 0, y: 0 }, itemId: null });
    const caption = refreshed.at(-1).selectedItemId;
    const element = layouts()[copy].elements[caption];
    out.textElement = [element?.name, element?.textStyleId === ps.getState().textStyles.tree[0].children[0].id];
    await act(E, { value: 'rename-item-confirmed', itemId: caption, newName: 'Title text' });
    out.renamedElement = layouts()[copy].elements[caption].name;
    await act(E, { value: 'delete-item', itemId: caption });
    out.elementGone = !layouts()[copy].elements[caption];
    const before = alerts.length;
    await act(f.createLayoutElementExplorerActionHandlers({ refresh }), { value: 'new-item', itemId: null });
    await act(f.createLayoutElementExplorerActionHandlers({ refresh, getResourceType: () => 'controls' }), { value: 'new-item', itemId: null });
    await act(f.createCharacterSpriteExplorerActionHandlers({ refresh }), { value: 'new-item', itemId: null });
    out.missingOwners = alerts.slice(before).map((a) => a.message);

    await act(L, { value: 'delete-item', itemId: usedLayout });
    out.usedLayout = [lastAlert(), Boolean(layouts()[usedLayout])];
    await act(L, { value: 'delete-item', itemId: copy });
    out.copyDeleted = [!layouts()[copy], refreshed.at(-1)];

    const S = f.createSceneExplorerActionHandlers({ refresh });
    await act(S, { value: 'new-item', itemId: null });
    const sceneFolder = Object.keys(ps.getState().scenes).find((id) => ps.getState().scenes[id].type === 'folder' && ps.getState().scenes[id].name === 'New Folder');
    await act(S, { value: 'rename-item-confirmed', itemId: sceneFolder, newName: 'Act one' });
    out.sceneFolder = ps.getState().scenes[sceneFolder]?.name;
    await act(S, { value: 'delete-item', itemId: ps.getState().story.initialSceneId });
    out.initialScene = [lastAlert(), Boolean(ps.getState().scenes[ps.getState().story.initialSceneId])];
    await act(S, { value: 'delete-item', itemId: sceneFolder });
    out.sceneFolderGone = !ps.getState().scenes[sceneFolder];
    return { ...out, copy };
  });
  assert.deepEqual(got, {
    layoutFolder: [true, {}],
    duplicate: [true, true],
    textElement: ['Caption', true],
    renamedElement: 'Title text',
    elementGone: true,
    missingOwners: ['Layout is missing.', 'Control is missing.', 'Character is missing.'],
    usedLayout: [IN_USE, true],
    copyDeleted: [true, { deletedItemId: got.copy }],
    sceneFolder: 'Act one',
    initialScene: [IN_USE, true],
    sceneFolderGone: true,
    copy: got.copy,
  });
});
