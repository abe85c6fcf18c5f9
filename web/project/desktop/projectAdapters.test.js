// The desktop collaboration log: only warnings and errors reach the console, labelled.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createDesktopCollabLog } from './projectAdapters.js';

test('the collaboration log writes warnings and errors with its label and drops the rest', () => {
  const written = [];
  const target = { warn: (...a) => written.push(['warn', ...a]), error: (...a) => written.push(['error', ...a]) };
  const log = createDesktopCollabLog(target);
  const meta = { projectId: 'p' };
  for (const level of ['info', 'debug', 'warn', 'error', 'trace']) log(level, `${level} message`, meta);
  log('warn', 'no meta');
  assert.deepEqual(written, [
    ['warn', '[quillmere.collab.hostkit] warn message', meta],
    ['error', '[quillmere.collab.hostkit] error message', meta],
    ['warn', '[quillmere.collab.hostkit] no meta', {}],
  ]);
});

