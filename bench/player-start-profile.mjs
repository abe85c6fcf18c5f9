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
import { NAMESPACE, playerRun, prepare } from './lib/playerStart.mjs';

const [which = 'template', out] = process.argv.slice(2);
const CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'disabled-by-default-v8.cpu_profiler', 'blink', 'loading', 'gpu'];

/** Self time per function from the trace's sampled profile chunks. */
function selfTimes(events) {
  const nodes = new Map();
  const self = new Map();
  let total = 0;
  for (const event of events) {
    if (event.name !== 'ProfileChunk') continue;
    const data = event.args?.data?.cpuProfile ?? {};
    for (const node of data.nodes ?? []) nodes.set(`${event.id}:${node.id}`, node.callFrame);
    const deltas = event.args.data.timeDeltas ?? [];
    (data.samples ?? []).forEach((id, i) => {
      const frame = nodes.get(`${event.id}:${id}`);
      const name = frame ? `${frame.functionName || '(anonymous)'} ${(frame.url ?? '').split('/').pop()}:${(frame.lineNumber ?? 0) + 1}` : '?';
      if (name.startsWith('(idle)') || name.startsWith('(program)')) return;
      const dt = (deltas[i + 1] ?? deltas[i] ?? 0) / 1000;
      self.set(name, (self.get(name) ?? 0) + dt);
      total += dt;
    });
  }
  return { self, total };
}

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
  const { self, total } = selfTimes(events);
  console.log(`JavaScript self time, ${total.toFixed(0)} ms sampled:`);
  for (const [name, t] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25)) {
    console.log(`${t.toFixed(1).padStart(9)} ms ${((100 * t) / total).toFixed(1).padStart(5)}%  ${name}`);
  }
} finally {
  await browser?.close();
  for (const serverId of servers) await host.invoke('stop_static_web_server', { serverId }).catch(() => {});
  await host.close();
  folder.remove();
}
