// A Chromium performance trace of one cold start of an exported release
// (the default template, or with "large" the template with 50 MB of later
// backgrounds), from navigation to the first dialogue line painted: prints
// the page's main thread's time by trace event, the GPU process's main
// thread's (software WebGL runs a frame's queued work when the compositor
// reads the frame back), the frames read back, and the functions with the
// most self time. Usage: node bench/player-start-profile.mjs [template|large] [trace.json]
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { launchBrowser } from '../tests/e2e/lib/browser.js';
import { startBridgeStdio, tempDir } from '../tests/e2e/lib/host.js';
import { largeTemplateRelease, templateDir, templateRelease } from '../tests/e2e/lib/release.js';
import { printSelfTimes, selfTimes } from './lib/cpuTrace.mjs';
import { NAMESPACE, playerRun, prepare } from './lib/playerStart.mjs';

const [which = 'template', out] = process.argv.slice(2);
const CATEGORIES = [
  'devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'v8.execute', 'disabled-by-default-v8.cpu_profiler', 'blink', 'loading',
  'gpu', 'disabled-by-default-gpu.service', 'gpu.angle',
];

/** The page's main thread: the one that asked for the package (other renderers run in the browser too). */
const pageThread = (events) => events.find((e) => e.name === 'ResourceSendRequest' && /\/package\.bin$/.test(e.args?.data?.url ?? ''));

/** The GPU process's main thread. */
const gpuThread = (events) => events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrGpuMain');

/** Total duration per event name on one thread (complete events, nested ones counted in each). */
function threadEvents(events, main) {
  const byName = new Map();
  for (const e of events) {
    if (!main || e.pid !== main.pid || e.tid !== main.tid || e.ph !== 'X' || typeof e.dur !== 'number') continue;
    byName.set(e.name, (byName.get(e.name) ?? 0) + e.dur / 1000);
  }
  return byName;
}

const folder = tempDir('qz-profile-player-');
const host = startBridgeStdio({ grant: [folder.dir, templateDir] });
const servers = [];
let browser;
try {
  const input = which === 'large'
    ? (({ release, projectPath }) => ({ release, projectPath }))(largeTemplateRelease({ dir: folder.dir, namespace: NAMESPACE }))
    : { release: templateRelease({ namespace: NAMESPACE }), projectPath: templateDir };
  const prepared = await prepare(host, servers, { ...input, into: path.join(folder.dir, 'release') });
  browser = await launchBrowser({ viewport: { width: 1280, height: 720 } });
  let trace;
  const result = await playerRun(browser, prepared.url, prepared.target, {
    async trace(page) {
      await browser.browser.startTracing(page, { categories: CATEGORIES });
      return async () => { trace = JSON.parse((await browser.browser.stopTracing()).toString()); };
    },
  });
  const events = trace.traceEvents ?? trace;
  if (out) await writeFile(out, JSON.stringify(trace));
  console.log(`${which}: first line at ${result.ms.toFixed(0)} ms, ${result.bytes} bytes`);
  console.log('main thread, by trace event (ms, nested events counted in each):');
  for (const [name, ms] of [...threadEvents(events, pageThread(events))].sort((a, b) => b[1] - a[1]).slice(0, 20)) console.log(`${ms.toFixed(1).padStart(9)}  ${name}`);
  console.log('GPU process main thread, by trace event (ms):');
  for (const [name, ms] of [...threadEvents(events, gpuThread(events))].sort((a, b) => b[1] - a[1]).slice(0, 12)) console.log(`${ms.toFixed(1).padStart(9)}  ${name}`);
  const page = pageThread(events);
  const readBacks = events.filter((e) => e.name === 'GLES2::ReadPixels' && e.ph === 'X' && e.pid === page?.pid && e.tid === page?.tid);
  console.log(`frames read back on the main thread: ${readBacks.length} (${readBacks.map((e) => (e.dur / 1000).toFixed(0)).join(', ')} ms)`);
  const times = selfTimes(events, { leaveOut: ['(idle)', '(program)'] });
  console.log(`JavaScript self time, ${times.total.toFixed(0)} ms sampled:`);
  printSelfTimes(times);
} finally {
  await browser?.close();
  for (const serverId of servers) await host.invoke('stop_static_web_server', { serverId }).catch(() => {});
  await host.close();
  folder.remove();
}
