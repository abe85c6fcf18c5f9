import { test } from 'node:test';
import assert from 'node:assert/strict';
import { projectsStore, removeMessage, resolveCreateResolution } from './projectsStore.js';

const run = (state, action, payload) => {
  const draft = structuredClone(state);
  projectsStore[action]({ state: draft }, payload);
  return draft;
};

test('create form resolution: presets give their size, custom sizes need positive integers', () => {
  const cases = [
    [{ resolution: '1920x1080' }, { resolution: { width: 1920, height: 1080 } }],
    [{ resolution: 'custom', resolutionWidth: 800, resolutionHeight: 600 }, { resolution: { width: 800, height: 600 } }],
    [{ resolution: 'custom', resolutionHeight: 600 }, { message: 'Resolution Width is required.' }],
    [{ resolution: 'custom', resolutionWidth: 800 }, { message: 'Resolution Height is required.' }],
    [{ resolution: 'custom', resolutionWidth: 0, resolutionHeight: 600 }, { message: 'Resolution Width and Height must be positive integers.' }],
    [{ resolution: 'custom', resolutionWidth: 1.5, resolutionHeight: 600 }, { message: 'Resolution Width and Height must be positive integers.' }],
  ];
  for (const [form, expected] of cases) assert.deepEqual(resolveCreateResolution(form), expected, JSON.stringify(form));
});

test('list changes: a created project replaces its id, removal goes by id or by folder', () => {
  let state = projectsStore.createInitialState();
  state = run(state, 'setProjects', { projects: [{ id: 'a', name: 'A', projectPath: '/p/a' }, { name: 'B', projectPath: '/p/b' }] });
  state = run(state, 'upsertProject', { project: { id: 'a', name: 'A2', projectPath: '/p/a' } });
  state = run(state, 'upsertProject', { project: { id: 'c', name: 'C', projectPath: '/p/c' } });
  assert.deepEqual(state.projects.map((p) => p.name), ['A2', 'B', 'C']);
  state = run(state, 'openDeleteDialog', { projectId: '', projectPath: '/p/b' });
  assert.equal(state.deleteDialog.projectName, 'B');
  state = run(state, 'removeProject', { projectId: '', projectPath: '/p/b' });
  state = run(state, 'removeProject', { projectId: 'a', projectPath: '/p/c' });
  assert.deepEqual(state.projects.map((p) => p.id), ['c']);
  const view = projectsStore.selectViewData({ state });
  assert.equal(view.projectRows[0].iconSrc, '/public/project_logo_placeholder.png');
  assert.equal(view.hasProjects, true);
});

test('the remove question names the project, or "this project"', () => {
  assert.match(removeMessage('Tale'), /^Are you sure you want to remove "Tale" from the list\? The project folder will still remain on disk\./);
  assert.match(removeMessage(''), /^Are you sure you want to remove this project from the list\?/);
});
