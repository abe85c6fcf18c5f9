// A bounded worker pool over a list. The first error is thrown only after the
// running workers have settled, so no worker finishes its side effects after
// the caller has been told of the failure; with `stopOnError` no new item
// starts once an error is seen.

/**
 * @template T, R
 * @param {T[]} items
 * @param {(item: T, index: number) => Promise<R> | R} worker
 * @param {{ concurrency?: number, stopOnError?: boolean }} [options]
 * @returns {Promise<R[]>} results in input order
 */
export async function runWithConcurrency(items, worker, { concurrency = 1, stopOnError = false } = {}) {
  const list = Array.from(items ?? []);
  if (list.length === 0) return [];
  const width = Math.max(1, Math.min(list.length, Math.floor(Number(concurrency)) || 1));
  const results = new Array(list.length);
  let next = 0;
  let failed = false;
  let firstError;

  async function lane() {
    while (next < list.length && !(stopOnError && failed)) {
      const index = next++;
      try {
        results[index] = await worker(list[index], index);
      } catch (err) {
        if (!failed) {
          failed = true;
          firstError = err;
        }
      }
    }
  }
  await Promise.all(Array.from({ length: width }, lane));
  if (failed) throw firstError;
  return results;
}
