// Shared pieces of the account page flows: scripted answers of the stand-in
// account service, and every row of app.db as text (Python's sqlite3), to
// look for secrets where none may be.
import { spawnSync } from 'node:child_process';
import path from 'node:path';

/** The keyring item of the account session (the host's schema and key). */
export const SESSION_ITEM = Object.freeze({ 'xdg:schema': 'app.quillmere.ziroruv', key: 'auth.session' });

/**
 * Answers the stub's requests by JSON-RPC method: a queue (or one answer for
 * every call) of results, or {error} objects sent as JSON-RPC errors.
 */
export function scriptAnswers(stub, table) {
  stub.respond = ({ body }) => {
    const queue = table[body?.method];
    const next = Array.isArray(queue) ? queue.shift() : queue;
    if (next?.error) return { status: 400, json: { jsonrpc: '2.0', id: body.id, error: next.error } };
    return { json: { jsonrpc: '2.0', id: body?.id ?? null, result: next ?? {} } };
  };
}

export const rpcError = (code, message = code) => ({ error: { code: -32000, message, data: { code } } });

const DUMP = `import sqlite3, sys
db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)
for (name,) in db.execute("select name from sqlite_master where type = 'table'"):
    for row in db.execute('select * from "%s"' % name.replace('"', '""')):
        print(name, *row)`;

/** Every row of every table of the configuration folder's app.db, one per line. */
export function appDbText(configDir) {
  const r = spawnSync('python3', ['-c', DUMP, path.join(configDir, 'app.db')], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`reading app.db failed: ${r.stderr}`);
  return r.stdout;
}
