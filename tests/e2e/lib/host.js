// Starting the real host for tests: `--bridge-stdio` (JSON lines) and
// `--serve-test` (loopback HTTP for headless Chromium). Every helper gives a
// `close()` that ends the process and resolves with its exit code.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

/** The build folder (QZ_BUILD_DIR, else <repo>/build). */
export function buildDir() {
  return process.env.QZ_BUILD_DIR ? path.resolve(process.env.QZ_BUILD_DIR) : path.join(repo, 'build');
}

/** Path of the host executable. */
export function executable() {
  return path.join(buildDir(), 'quillmere');
}

/** A fresh temporary folder, removed by the returned `remove()`. */
export function tempDir(prefix = 'qz-') {
  const dir = mkdtempSync(path.join(tmpdir(), prefix));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

function exitOf(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve(child.exitCode ?? 128);
    else child.once('exit', (code, signal) => resolve(code ?? (signal ? 128 : 0)));
  });
}

/**
 * Starts `quillmere --bridge-stdio` and returns a client.
 * `call(cmd, args, extra)` resolves with the reply line ({id, ok, value|error});
 * `invoke(cmd, args)` resolves with the value or rejects with the error value.
 * `extra` may carry `body` (Buffer/Uint8Array), `headers`, `window`, `origin`.
 * `channel(id)` lists the messages received so far on a channel.
 * A config folder of its own is made unless `configDir` is given; with
 * `configDir: false` the host finds its folders itself (HOME, XDG_*).
 * @param {{ args?: string[], configDir?: string | false, grant?: string[], env?: Record<string,string> }} [o]
 */
export function startBridgeStdio(o = {}) {
  const own = o.configDir || o.configDir === false ? null : tempDir('qz-config-');
  const configDir = o.configDir === false ? null : o.configDir ?? own.dir;
  const argv = ['--bridge-stdio', ...(configDir ? ['--config-dir', configDir] : []),
    ...(o.grant ?? []).flatMap((g) => ['--grant-path', g]), ...(o.args ?? [])];
  const child = spawn(executable(), argv, { stdio: ['pipe', 'pipe', 'pipe'], env: { ...process.env, ...(o.env ?? {}) } });
  const pending = new Map();
  const channels = new Map();
  const channelWaiters = [];
  let nextId = 1;
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  // Reply lines, split as text: readline scans everything it holds again for
  // each chunk, which makes a long reply (a checkpoint) cost milliseconds.
  const onLine = (line) => {
    const msg = JSON.parse(line);
    if ('channel' in msg) {
      if (!channels.has(msg.channel)) channels.set(msg.channel, []);
      channels.get(msg.channel).push(msg.message);
      channelWaiters.splice(0).forEach((w) => w());
      return;
    }
    const p = pending.get(msg.id);
    if (p) {
      pending.delete(msg.id);
      p(msg);
    }
  };
  let partial = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (text) => {
    let start = 0;
    for (let nl = text.indexOf('\n'); nl !== -1; nl = text.indexOf('\n', start)) {
      const line = partial + text.slice(start, nl);
      partial = '';
      start = nl + 1;
      if (line.length > 0) onLine(line);
    }
    partial += text.slice(start);
  });
  const exited = exitOf(child);
  exited.then(() => {
    for (const [id, p] of pending) p({ id, ok: false, error: `host exited: ${stderr}` });
    pending.clear();
  });

  const call = (cmd, args = {}, extra = {}) => {
    const id = nextId++;
    const line = { id, cmd, args };
    if (extra.body !== undefined) line.body = Buffer.from(extra.body).toString('base64');
    for (const k of ['headers', 'window', 'origin']) if (extra[k] !== undefined) line[k] = extra[k];
    return new Promise((resolve) => {
      pending.set(id, resolve);
      child.stdin.write(`${JSON.stringify(line)}\n`);
    });
  };
  return {
    child,
    configDir,
    call,
    async invoke(cmd, args, extra) {
      const r = await call(cmd, args, extra);
      if (r.ok) return r.value;
      throw r.error;
    },
    channel: (id) => channels.get(id) ?? [],
    /** Resolves once `pred(messages)` holds for channel `id`. */
    async waitForChannel(id, pred) {
      while (!pred(channels.get(id) ?? [])) await new Promise((r) => channelWaiters.push(r));
      return channels.get(id);
    },
    stderr: () => stderr,
    /** Closes stdin (the host finishes outstanding work and exits). */
    async close() {
      child.stdin.end();
      const code = await exited;
      own?.remove();
      return code;
    },
    kill() {
      child.kill('SIGKILL');
      return exited;
    },
  };
}

/**
 * Runs the host to completion with the given arguments and stdin text.
 * @returns {Promise<{ code: number, stdout: string, stderr: string }>}
 */
export function runHost(args, { input = '', env } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(executable(), args, { stdio: ['pipe', 'pipe', 'pipe'], env: { ...process.env, ...(env ?? {}) } });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    child.on('error', reject);
    child.on('exit', (code, signal) => resolve({ code: code ?? (signal ? 128 : 0), stdout, stderr }));
    // a host that stops before it reads its input closes the pipe (EPIPE): its exit says what happened
    child.stdin.on('error', () => {});
    child.stdin.end(input);
  });
}

/**
 * Starts `quillmere --serve-test` and waits for its QUILLMERE_TEST_URL line.
 * @returns {Promise<{ url: string, origin: string, token: string, child: any, close(): Promise<number> }>}
 */
export function startServeTest(o = {}) {
  const own = o.configDir ? null : tempDir('qz-config-');
  const configDir = o.configDir ?? own.dir;
  const child = spawn(executable(), ['--serve-test', '--config-dir', configDir, ...(o.args ?? [])], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, ...(o.env ?? {}) },
  });
  const exited = exitOf(child);
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  return new Promise((resolve, reject) => {
    const rl = createInterface({ input: child.stdout });
    rl.on('line', (line) => {
      const m = /^QUILLMERE_TEST_URL (\S+)$/.exec(line);
      if (!m) return;
      const u = new URL(m[1]);
      resolve({
        url: m[1],
        origin: u.origin,
        token: u.searchParams.get('token'),
        child,
        configDir,
        async close() {
          child.kill('SIGTERM');
          const code = await exited;
          own?.remove();
          return code;
        },
      });
    });
    exited.then((code) => reject(new Error(`host exited with ${code} before serving: ${stderr}`)));
  });
}
