// Creating many lines in one line.create, without an index and with one, as
// a ratio measured in the same run. Target: ratio <= 1.5 at 40,000 lines
// (both placements insert one contiguous run; neither may grow quadratically).
import { performance } from 'node:perf_hooks';
import { applyCommandsToState } from '../web/project/model/engine.js';
import { richDocument } from '../web/project/model/testing.js';

const COUNT = 40000;
const lines = Array.from({ length: COUNT }, (_, i) => ({ lineId: `n${i}`, data: { actions: { dialogue: { content: [{ text: `Line ${i}` }] } } } }));

function time(extra) {
  const state = richDocument();
  const started = performance.now();
  const result = applyCommandsToState({ state, commands: [{ type: 'line.create', payload: { sectionId: 'sec1', lines, ...extra } }] });
  if (!result.valid) throw new Error(result.error.message);
  return performance.now() - started;
}

const best = (extra) => Math.min(time(extra), time(extra), time(extra));
const withIndex = best({ index: 0 });
const withoutIndex = best({});
const ratio = withoutIndex / withIndex;
console.log(`line.create of ${COUNT} lines: without index / with index = ${ratio.toFixed(2)}`);
console.log(`goal: without index / with index <= 1.50 -> ${ratio <= 1.5 ? 'met' : 'not met'} (${ratio.toFixed(2)})`);
if (ratio > 1.5) process.exitCode = 1;
