// The file service's upload loop where the platform lets an upload go on past
// a failing file (the desktop stops; see the desktop adapter's tests and the
// browser tests for that road).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createFileService } from './fileService.js';

test('with continueOnUploadError a failing file is logged and left out; the others are stored in order', async () => {
  const written = [];
  const adapter = {
    continueOnUploadError: true,
    async storeFile({ file, bytes, idGenerator, getCurrentReference }) {
      const { projectPath } = getCurrentReference();
      if (file.name === 'bad.txt') throw new Error('disk full');
      const fileId = idGenerator();
      written.push([projectPath, fileId, new TextDecoder().decode(bytes)]);
      return { fileId, downloadUrl: `u:${fileId}` };
    },
  };
  let n = 0;
  const service = createFileService({ idGenerator: () => `id${++n}`, fileAdapter: adapter, getCurrentReference: () => ({ projectPath: '/p' }) });
  const errors = [];
  const original = console.error;
  console.error = (...args) => errors.push(args);
  let results;
  try {
    results = await service.uploadFiles([new File(['one'], 'a.txt'), new File(['two'], 'bad.txt'), new File(['three'], 'c.txt')]);
  } finally {
    console.error = original;
  }
  assert.deepEqual(results.map((r) => [r.file.name, r.fileId, r.type, r.displayName]), [['a.txt', 'id1', 'generic', 'a'], ['c.txt', 'id2', 'generic', 'c']]);
  assert.deepEqual(written, [['/p', 'id1', 'one'], ['/p', 'id2', 'three']]);
  assert.equal(errors.length, 1);
  assert.equal(errors[0][0], 'Failed to upload bad.txt:');
  assert.equal(errors[0][1].message, 'disk full');
});
