// A Chromium performance trace of one cold start of an exported release
// (the default template, or with "large" the template with 50 MB of later
// backgrounds), from navigation to the first dialogue line painted: prints
// the main thread's time by trace event and the functions with the most
// self time. Usage: node bench/player-start-profile.mjs [template|large] [trace.json]
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { launchBrowser } from '../tests/e2e/lib/browser.js';
import { startBridgeStdio, tempDir } from '../tests/e2e/lib/host.js';
import { largeTemplateRelease, templateDir, templateRelease } from '../tests/e2e/lib/release.js';
import { printSelfTimes, selfTimes } from './lib/cpuTrace.mjs';
import { NAMESPACE, playerRun, prepare } from './lib/playerStart.mjs';

const [which = 'template', out] = process.argv.slice(2);
const CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'disabled-by-default-v8.cpu_profiler', 'blink', 'loading', 'gpu'];

/** Total duration per event name on the renderer's main thread (complete events, outermost only per name). */
function mainThreadEvents(events) {
  const main = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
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
  for (const [name, ms] of [...mainThreadEvents(events)].sort((a, b) => b[1] - a[1]).slice(0, 20)) console.log(`${ms.toFixed(1).padStart(9)}  ${name}`);
  const times = selfTimes(events, { leaveOut: ['(idle)', '(program)'] });
  console.log(`JavaScript self time, ${times.total.toFixed(0)} ms sampled:`);
  printSelfTimes(times);
} finally {
  await browser?.close();
  for (const serverId of servers) await host.invoke('stop_static_web_server', { serverId }).catch(() => {});
  await host.close();
  folder.remove();
}
