// Cold start of an exported release in headless Chromium, for two releases:
// the default template, and the template with 50 MB of backgrounds that only
// later scenes show. Each is written by the real host and served by its
// static web server, each run in a fresh context (no cache, no saves).
// Measures the bytes transferred and the time from navigation to the first
// dialogue line painted, each click sent as soon as its screen shows; on the
// template, also the time from the click on a save slot to the save stored.
// Baseline, same run and folder: a plain page that fetches the same
// "package.bin", decodes it with the package reader and draws that line's
// dialogue box on a 2-D canvas. Beside it, no goal: the same box drawn by a
// bare PixiJS WebGL page, what WebGL's start costs any page drawn with PixiJS
// on the machine. QZ_BENCH_RUNS sets the run count.
import path from 'node:path';
import { launchBrowser } from '../tests/e2e/lib/browser.js';
import { startBridgeStdio, tempDir } from '../tests/e2e/lib/host.js';
import { largeTemplateRelease, templateDir, templateRelease } from '../tests/e2e/lib/release.js';
import { NAMESPACE, baselineRun, playerRun, prepare } from './lib/playerStart.mjs';

const RUNS = Math.max(1, Number(process.env.QZ_BENCH_RUNS ?? 5));
const GOALS = { time: 2, bytes: 1.3, saveMs: 100 };

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const verdict = (ratio, goal) => `${ratio.toFixed(2)} (goal <= ${goal}: ${ratio <= goal ? 'met' : 'NOT met'})`;

async function measure(browser, name, prepared, { save }) {
  const player = [];
  const baseline = [];
  const floor = [];
  // Interleaved so that machine load hits all alike.
  for (let i = 0; i < RUNS; i += 1) {
    baseline.push(await baselineRun(browser, `${prepared.url}baseline.html`));
    floor.push(await baselineRun(browser, `${prepared.url}floor.html`));
    player.push(await playerRun(browser, prepared.url, prepared.target, { save }));
  }
  const p = { ms: median(player.map((r) => r.ms)), bytes: median(player.map((r) => r.bytes)) };
  const b = { ms: median(baseline.map((r) => r.ms)), bytes: median(baseline.map((r) => r.bytes)) };
  const { sizes } = prepared;
  console.log(`== ${name}: package.bin ${sizes.package} bytes, player script ${sizes.script} bytes, ZIP ${sizes.zip} bytes`);
  console.log(`export statistics: ${JSON.stringify(prepared.stats)}`);
  console.log(`player   cold start to first dialogue line: median ${p.ms.toFixed(0)} ms, ${p.bytes} bytes (runs: ${player.map((r) => r.ms.toFixed(0)).join(', ')} ms)`);
  console.log(`baseline fetch + decode + 2-D draw of that box: median ${b.ms.toFixed(0)} ms, ${b.bytes} bytes (runs: ${baseline.map((r) => r.ms.toFixed(0)).join(', ')} ms)`);
  const f = median(floor.map((r) => r.ms));
  console.log(`floor    the same box drawn by a bare PixiJS WebGL page: median ${f.toFixed(0)} ms (runs: ${floor.map((r) => r.ms.toFixed(0)).join(', ')} ms)`);
  console.log(`${name} ratio player/baseline: time to first line ${verdict(p.ms / b.ms, GOALS.time)}, bytes ${verdict(p.bytes / b.bytes, GOALS.bytes)}`);
  console.log(`${name} ratio floor/baseline ${(f / b.ms).toFixed(2)}, player/floor ${(p.ms / f).toFixed(2)} (no goal: what WebGL start costs any PixiJS page here)`);
  if (save) {
    const saveMs = median(player.map((r) => r.saveMs));
    console.log(`${name} save stored after the click on the slot: median ${saveMs.toFixed(0)} ms (goal <= ${GOALS.saveMs} ms: ${saveMs <= GOALS.saveMs ? 'met' : 'NOT met'}) (runs: ${player.map((r) => r.saveMs.toFixed(0)).join(', ')} ms)`);
  }
}

async function main() {
  const folder = tempDir('qz-bench-player-');
  const large = largeTemplateRelease({ dir: folder.dir, namespace: NAMESPACE });
  const host = startBridgeStdio({ grant: [folder.dir, templateDir] });
  let browser;
  const servers = [];
  try {
    const template = await prepare(host, servers, {
      release: templateRelease({ namespace: NAMESPACE }), projectPath: templateDir, into: path.join(folder.dir, 'template'),
    });
    const bigger = await prepare(host, servers, { release: large.release, projectPath: large.projectPath, into: path.join(folder.dir, 'large') });
    browser = await launchBrowser({ viewport: { width: 1280, height: 720 } });
    await measure(browser, 'template', template, { save: true });
    await measure(browser, 'template + 50 MB of later backgrounds', bigger, { save: false });
  } finally {
    await browser?.close();
    for (const serverId of servers) await host.invoke('stop_static_web_server', { serverId }).catch(() => {});
    await host.close();
    folder.remove();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
