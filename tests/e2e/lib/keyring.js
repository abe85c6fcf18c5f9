// A private credential service for tests: a session bus of its own
// (dbus-run-session) with a gnome-keyring daemon whose login keyring lives in
// a temporary folder and is unlocked with a test password. The password comes
// from QZ_TEST_KEYRING_PASSWORD, else a random one per run; it reaches the
// daemon on its standard input only, never an argument or a log. Hosts started
// with `env` talk to this keyring and to no other.
import { spawn, execFile } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { tempDir } from './host.js';

// Reads the password line, unlocks (which starts the daemon on this bus),
// announces the bus, then lives until its standard input closes; the bus and
// the daemon end with it.
const SESSION_SCRIPT = [
  'IFS= read -r pw',
  'printf %s "$pw" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 3',
  'unset pw',
  'echo "QZ_TEST_BUS $DBUS_SESSION_BUS_ADDRESS"',
  'exec cat >/dev/null',
].join('\n');

/**
 * @returns {Promise<{ env: Record<string,string>, dir: string,
 *   lookup(attributes: Record<string,string>): Promise<string | null>, close(): Promise<void> }>}
 */
export async function startTestKeyring() {
  const tmp = tempDir('qz-keyring-');
  const runtime = path.join(tmp.dir, 'run');
  mkdirSync(runtime, { mode: 0o700 });
  const password = process.env.QZ_TEST_KEYRING_PASSWORD || randomBytes(18).toString('base64url');
  const child = spawn('dbus-run-session', ['--', 'sh', '-c', SESSION_SCRIPT], {
    stdio: ['pipe', 'pipe', 'pipe'],
    env: { PATH: process.env.PATH, HOME: tmp.dir, XDG_DATA_HOME: path.join(tmp.dir, 'data'), XDG_RUNTIME_DIR: runtime, LANG: 'C.UTF-8' },
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.stdin.write(`${password}\n`);
  const address = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /QZ_TEST_BUS (\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    exited.then((code) => reject(new Error(`the test keyring did not start (${code}): ${stderr}`)));
  });
  const env = { DBUS_SESSION_BUS_ADDRESS: address };
  return {
    env,
    dir: tmp.dir,
    /** The secret the keyring holds for these attributes (secret-tool), or null. */
    lookup: (attributes) =>
      new Promise((resolve) => {
        const argv = ['lookup', ...Object.entries(attributes).flat()];
        execFile('secret-tool', argv, { env: { PATH: process.env.PATH, ...env } }, (error, stdout) => resolve(error ? null : stdout));
      }),
    async close() {
      child.stdin.end();
      await exited;
      tmp.remove();
    },
  };
}
