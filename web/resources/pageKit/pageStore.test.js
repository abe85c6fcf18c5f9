import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bindStore } from '../../framework/index.js';
import { createCatalogPageStore, createMediaPageStore, selectTouchLayout } from './pageStore.js';

// Two folders with items, an empty folder and a top-level item.
const data = {
  items: {
    f1: { type: 'folder', name: 'Backgrounds' },
    a: { type: 'color', name: 'Sky', description: 'blue', tagIds: ['t1'] },
    b: { type: 'color', name: 'Sea', tagIds: ['t2'] },
    f2: { type: 'folder', name: 'Empty' },
    f3: { type: 'folder', name: 'Night' },
    c: { type: 'color', name: 'Moon' },
    r: { type: 'color', name: 'Red' },
  },
  tree: [{ id: 'f1', children: [{ id: 'a' }, { id: 'b' }] }, { id: 'f2' }, { id: 'f3', children: [{ id: 'c' }] }, { id: 'r' }],
};
const tagsData = { items: { t1: { type: 'tag', name: 'Warm' }, t2: { type: 'tag', name: 'Cold' } }, tree: [{ id: 't1' }, { id: 't2' }] };
const tagging = { scopeKey: 'colors' };

const catalog = (extra = {}) => {
  const store = bindStore(createCatalogPageStore({ itemType: 'color', resourceType: 'colors', title: 'Colors', tagging, ...extra }));
  store.setItems({ data });
  store.setTagsData({ tagsData });
  return store;
};
const media = (extra = {}) => {
  const store = bindStore(createMediaPageStore({ itemType: 'color', resourceType: 'colors', tagging, buildPendingMediaItem: (p) => ({ ...p, pending: true }), ...extra }));
  store.setItems({ data });
  store.setTagsData({ tagsData });
  return store;
};
const groupsOf = (view) => (view.catalogGroups ?? view.mediaGroups).map((g) => [g.id, g.children.map((c) => c.id)]);

test('groups: a root group for top-level items, then every folder with its direct items', () => {
  const view = catalog().selectViewData();
  assert.deepEqual(groupsOf(view), [['_root', ['r']], ['f1', ['a', 'b']], ['f2', []], ['f3', ['c']]]);
  const root = view.catalogGroups[0];
  assert.deepEqual({ ...root, children: undefined }, { id: '_root', name: 'Colors', fullLabel: 'Colors', type: 'folder', _level: 0, parentId: null, hasChildren: true, children: undefined });
  assert.deepEqual(view.flatItems.map((e) => e.id), ['f1', 'a', 'b', 'f2', 'f3', 'c', 'r']);
  assert.equal(bindStore(createCatalogPageStore({ itemType: 'color' })).selectViewData().catalogGroups.length, 0);
});

test('search and tag filter on catalog and media pages', () => {
  const cases = [
    // [page, query, active tags, groups]
    ['catalog', ' BACK ', [], [['f1', []]]],
    ['media', 'back', [], []],
    ['catalog', 'sky', [], [['f1', ['a']]]],
    ['media', 'BLUE', [], [['f1', ['a']]]],
    ['catalog', 'moon', [], [['f3', ['c']]]],
    ['catalog', '', ['t1'], [['f1', ['a']]]],
    ['catalog', 'night', ['t1'], []],
    ['media', '', ['t2', 't1', 't2', 'gone'], [['f1', ['a', 'b']]]],
  ];
  for (const [page, query, tags, want] of cases) {
    const store = page === 'catalog' ? catalog() : media();
    store.setSearchQuery({ value: query });
    store.setActiveTagIds({ tagIds: tags });
    assert.deepEqual(groupsOf(store.selectViewData()), want, `${page} "${query}" ${tags}`);
  }
});

test('media groups: pending uploads follow the folder items and hide the item they resolved to', () => {
  const store = media();
  store.addPendingUploads({ items: [{ id: 'pending-item-1', parentId: 'f1', name: 'Sea copy' }, { id: 'pending-item-2', parentId: 'f3', name: 'Star' }] });
  store.updatePendingUpload({ itemId: 'pending-item-1', updates: { resolvedItemId: 'b', progress: 1 } });
  let view = store.selectViewData();
  assert.deepEqual(groupsOf(view).slice(1), [['f1', ['a', 'pending-item-1']], ['f2', []], ['f3', ['c', 'pending-item-2']]]);
  assert.deepEqual(view.mediaGroups[1].children[1], { id: 'pending-item-1', parentId: 'f1', name: 'Sea copy', resolvedItemId: 'b', progress: 1, pending: true });
  store.setSearchQuery({ value: 'star' });
  assert.deepEqual(groupsOf(store.selectViewData()), [['f3', ['pending-item-2']]]);
  store.removePendingUploads({ itemIds: ['pending-item-1', 'pending-item-2'] });
  store.setSearchQuery({ value: '' });
  view = store.selectViewData();
  assert.deepEqual(groupsOf(view)[1], ['f1', ['a', 'b']]);
  assert.equal('addText' in view, false);
  assert.deepEqual(view.centerItemContextMenuItems.map((e) => e.value), ['edit-item', 'preview-item', 'delete-item']);
  assert.deepEqual(bindStore(createMediaPageStore({ previewMenuLabel: '' })).selectViewData().centerItemContextMenuItems.map((e) => e.value), ['edit-item', 'delete-item']);
});

test('media groups: placeholders of a drop on the Root group show there; selected tags hide every placeholder', () => {
  const store = media();
  store.addPendingUploads({ items: [{ id: 'pending-item-r', parentId: '_root', name: 'Top' }, { id: 'pending-item-f', parentId: 'f1', name: 'Deep' }] });
  assert.deepEqual(groupsOf(store.selectViewData()).slice(0, 2), [['_root', ['r', 'pending-item-r']], ['f1', ['a', 'b', 'pending-item-f']]]);
  store.setActiveTagIds({ tagIds: ['t1'] });
  assert.deepEqual(groupsOf(store.selectViewData()), [['f1', ['a']]]);
});

test('selection rules of the two stores', () => {
  const cases = [
    // [store, steps, selectedItemId, selectedFolderId]
    ['catalog', [['item', 'a'], ['folder', 'f1']], undefined, 'f1'],
    ['catalog', [['folder', 'f1'], ['item', 'a']], 'a', undefined],
    ['catalog', [['item', 'a'], ['folder', undefined]], 'a', undefined],
    ['catalog', [['folder', 'f1'], ['item', undefined]], undefined, 'f1'],
    ['media', [['item', 'a'], ['folder', undefined]], undefined, undefined],
    ['media', [['folder', 'f1'], ['item', undefined]], undefined, undefined],
  ];
  for (const [kind, steps, item, folder] of cases) {
    const store = kind === 'catalog' ? catalog() : media();
    for (const [what, id] of steps) {
      if (what === 'item') store.setSelectedItemId({ itemId: id });
      else store.setSelectedFolderId({ folderId: id });
    }
    assert.deepEqual([store.selectSelectedItemId(), store.selectSelectedFolderId()], [item, folder], `${kind} ${JSON.stringify(steps)}`);
  }
  const store = catalog();
  assert.equal(store.selectItemById({ itemId: 'f1' }), undefined);
  assert.equal(store.selectFolderById({ folderId: 'a' }), undefined);
  for (const id of ['__proto__', 'constructor', 'toString']) {
    assert.equal(store.selectItemById({ itemId: id }), undefined, id);
    assert.equal(store.selectFolderById({ folderId: id }), undefined, id);
  }
  assert.equal(store.selectItemById({ itemId: 'a' }).name, 'Sky');
  // a selected folder that stops being one is cleared
  store.setSelectedFolderId({ folderId: 'f3' });
  store.setItems({ data: { items: { f3: { type: 'color', name: 'Now a colour' } }, tree: [{ id: 'f3' }] } });
  assert.equal(store.selectSelectedFolderId(), undefined);
});

test('detail view: item fields, the folder field, tag drafts and dialogs', () => {
  const store = catalog({ buildDetailFields: (item) => [{ type: 'text', label: 'Name', value: item.name }] });
  store.setSelectedItemId({ itemId: 'a' });
  let view = store.selectViewData();
  assert.deepEqual([view.selectedDetailId, view.selectedDetailName, view.selectedItemName], ['a', 'Sky', 'Sky']);
  assert.deepEqual(view.detailFields, [{ type: 'text', label: 'Name', value: 'Sky' }]);
  assert.deepEqual([view.selectedItemTagIds, view.detailTagDraftValues], [['t1'], ['t1']]);
  assert.deepEqual(view.tagFilterOptions, [{ label: 'Warm', value: 't1' }, { label: 'Cold', value: 't2' }]);

  // unsaved drafts survive new data; saved ones follow the item
  store.setDetailTagIds({ tagIds: ['t1', 't2', 't2', 'nope'] });
  store.setItems({ data: { ...data, items: { ...data.items, a: { ...data.items.a, tagIds: [] } } } });
  assert.deepEqual(store.getState().detailTagIds, ['t1', 't2']);
  store.setDetailTagPopoverOpen({ open: false, item: { tagIds: [] } });
  assert.deepEqual([store.getState().detailTagIds, store.getState().detailTagIdsDirty], [[], false]);
  // the tags collection drops ids it no longer holds
  store.setActiveTagIds({ tagIds: ['t2'] });
  store.setTagsData({ tagsData: { items: { t1: tagsData.items.t1 }, tree: [{ id: 't1' }] } });
  assert.deepEqual(store.getState().activeTagIds, []);

  store.setSelectedFolderId({ folderId: 'f1' });
  view = store.selectViewData();
  assert.deepEqual(view.detailFields, [{ type: 'text', label: 'Type', value: 'folder' }]);
  assert.deepEqual([view.selectedDetailId, view.selectedDetailName], ['f1', 'Backgrounds']);

  store.openFolderNameDialog({ folderId: 'f1', defaultValues: { name: 'Backgrounds' } });
  assert.deepEqual([store.getState().isFolderNameDialogOpen, store.getState().folderNameDialogDefaultValues], [true, { name: 'Backgrounds' }]);
  store.closeFolderNameDialog({});
  assert.deepEqual([store.getState().isFolderNameDialogOpen, store.getState().folderNameDialogItemId, store.getState().folderNameDialogDefaultValues], [false, undefined, { name: '' }]);
  assert.equal(store.selectViewData().folderNameForm.title, 'Edit Folder');

  const m = media();
  m.openEditDialog({ itemId: 'a', defaultValues: { name: 'Sky' }, previewFileId: 'file1' });
  m.setEditUpload({ uploadResult: { fileId: 'x' }, previewFileId: 'file2' });
  m.openEditDialog({ itemId: 'b' });
  assert.deepEqual([m.getState().editDefaultValues, m.getState().editUploadResult, m.getState().editPreviewFileId], [{ name: '', description: '' }, undefined, undefined]);
});

test('layout flags follow touch mode, and extendViewData recomputes them from replaced fields', () => {
  const store = catalog({
    hiddenMobileDetailSlots: ['preview'],
    extendViewData: ({ baseViewData, selectedItem }) => ({ ...baseViewData, detailFields: [{ slot: 'preview' }, { slot: 'name', value: selectedItem?.name }] }),
  });
  store.setSearchQuery({ value: 'sky' });
  store.setUiConfig({ uiConfig: { id: 'touch' } });
  assert.equal(store.getState().searchQuery, '');
  store.setSelectedItemId({ itemId: 'a' });
  store.openMobileFileExplorer({});
  const view = store.selectViewData();
  assert.deepEqual(view.mobileDetailFields, [{ slot: 'name', value: 'Sky' }]);
  assert.deepEqual([view.showMobileDetailSheet, view.showMobileFileExplorer, view.showExplorerPanel, view.contentLeftPadding], [true, true, false, '0']);
  assert.deepEqual(selectTouchLayout({ isTouchMode: false, isMobileFileExplorerOpen: true, hasSelectedItem: true }), {
    isTouchMode: false, showExplorerPanel: true, showDetailPanel: true, showMobileTopTabs: false, mobileLayout: false,
    showMobileDetailSheet: false, showMobileFileExplorer: false, mobileDetailFillHeight: false, mobileDetailFields: [], contentLeftPadding: 'sm',
  });
  store.setUiConfig({ uiConfig: { inputMode: 'touch' } });
  assert.equal(store.getState().isTouchMode, true);
});
