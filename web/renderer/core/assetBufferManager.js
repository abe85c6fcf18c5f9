// A store of asset entries by key, shaped as the asset map `loadAssets` takes.
// Images and videos with a plain URL are kept as URLs (the loader streams
// them); everything else, and object URLs that may be revoked, is fetched once
// and kept as bytes.

function keepsUrl({ url, type }) {
  return typeof url === 'string' && !url.startsWith('blob:') && typeof type === 'string' && (type.startsWith('image/') || type.startsWith('video/'));
}

export function createAssetBufferManager() {
  const entries = new Map();

  async function fetchEntry(key, { url, type }) {
    const response = await fetch(url);
    if (!response.ok) {
      const error = new Error(`Failed to fetch asset "${key}" (status ${response.status}).`);
      error.code = 'asset_fetch_failed';
      throw error;
    }
    return { buffer: await response.arrayBuffer(), type, source: 'buffer' };
  }

  return {
    /**
     * Adds the keys not held yet, all in parallel.
     * @param {Record<string, {url: string, type: string}>} map
     */
    async load(map) {
      const fresh = Object.keys(map ?? {}).filter((key) => !entries.has(key));
      // keys naming the same URL (a package's equal assets) share one buffer
      const fetches = new Map();
      const fetchOnce = (key, entry) => {
        if (!fetches.has(entry.url)) fetches.set(entry.url, fetchEntry(key, entry));
        return fetches.get(entry.url).then((got) => ({ ...got, type: entry.type }));
      };
      const loaded = await Promise.all(fresh.map(async (key) => {
        const entry = map[key];
        return [key, keepsUrl(entry) ? { url: entry.url, type: entry.type, source: 'url' } : await fetchOnce(key, entry)];
      }));
      for (const [key, entry] of loaded) if (!entries.has(key)) entries.set(key, entry);
    },
    /** A plain object copy of every entry: the asset map of `loadAssets`. */
    getBufferMap: () => Object.fromEntries(entries),
    clear: () => entries.clear(),
    size: () => entries.size,
    has: (key) => entries.has(key),
  };
}
