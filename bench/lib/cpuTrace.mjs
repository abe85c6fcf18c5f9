// Reading a Chromium performance trace taken with the v8 CPU profiler on:
// self time per function from its sampled profile chunks, and the list of the
// functions with the most of it, as the profiling scripts print it.

/**
 * Self time per function ("name file:line") in ms from the trace's ProfileChunk events.
 * @param {object[]} events the trace's events
 * @param {{ leaveOut?: string[] }} [o] names starting with one of these (e.g. '(idle)') are not counted
 * @returns {{ self: Map<string, number>, total: number }}
 */
export function selfTimes(events, { leaveOut = [] } = {}) {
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
      if (leaveOut.some((prefix) => name.startsWith(prefix))) return;
      const dt = (deltas[i + 1] ?? deltas[i] ?? 0) / 1000;
      self.set(name, (self.get(name) ?? 0) + dt);
      total += dt;
    });
  }
  return { self, total };
}

/** Prints the `top` functions by self time, in ms and as a share of `total`. */
export function printSelfTimes({ self, total }, top = 25) {
  for (const [name, t] of [...self].sort((a, b) => b[1] - a[1]).slice(0, top)) {
    console.log(`${t.toFixed(1).padStart(9)} ms ${((100 * t) / total).toFixed(1).padStart(5)}%  ${name}`);
  }
}
