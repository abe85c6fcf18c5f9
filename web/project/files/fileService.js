// The file service brings files into a project: every file is stored under a
// new id through the platform's file adapter while its SHA-256 is computed,
// giving the record that the project's "file.create" carries; by its kind it
// also gets a thumbnail (images, videos), a waveform file (sounds) or a loaded
// font face (fonts). Files are processed one at a time; on the desktop the
// first failing file stops an upload and the files stored before it stay.
// A file that fails (bad media, refused afterwards) takes back what it wrote:
// every store of one file's upload is recorded, and on failure, once all of
// them have settled, removed again.
import { fileTypeFromBuffer } from 'file-type/core';
import { detectFontMimeType, fontMimeTypeFromBytes, loadFontFace } from '../media/fontFiles.js';
import { runWithConcurrency } from '../../host/concurrency.js';
import { generateId } from '../model/ids.js';
import { detectUploadKind } from '../media/uploadKind.js';
import { createImageThumbnail, readImageDimensions } from '../media/images.js';
import { assertImageSizeAllowed } from '../media/imageHeader.js';
import { decodeAudioWaveform } from '../media/waveform.js';
import { createVideoThumbnail, readVideoMetadata } from '../media/video.js';
import { THUMBNAIL_MAX_HEIGHT, THUMBNAIL_MAX_WIDTH } from '../media/geometry.js';
import { displayNameOf, fontNameOf } from './names.js';
import { fontFaceFamily, loadedFace } from './fontFamily.js';
import { sha256Hex } from './sha256.js';

export { sha256Hex } from './sha256.js';

export const INVALID_FONT_PARAMETERS = 'Invalid font parameters: fontName and fileId are required.';
const messageOf = (err) => (typeof err?.message === 'string' && err.message !== '' ? err.message : String(err ?? 'Unknown error'));

async function bytesOf(file, bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (!file || typeof file.arrayBuffer !== 'function') throw new Error('A file or its bytes are required.');
  return new Uint8Array(await file.arrayBuffer());
}

async function mimeTypeOf(file, bytes) {
  let type = typeof file?.type === 'string' ? file.type : '';
  if (detectUploadKind(file) === 'font') {
    try {
      type = await detectFontMimeType({ file, arrayBuffer: bytes });
    } catch {
      // not told by its bytes or name: its own type stands
    }
  }
  return type === '' ? 'application/octet-stream' : type;
}

/**
 * @param {{ idGenerator?: () => string, fileAdapter: any, getCurrentStore?: Function, getCurrentReference: Function,
 *   getStoreByProject?: Function, fontLoader?: (family: string, url: string) => Promise<any> }} options
 */
export function createFileService({ idGenerator = generateId, fileAdapter, getCurrentReference, fontLoader = loadFontFace } = {}) {
  /** Loads the URL as a face of the family named; a loaded face of that family is reused. */
  async function loadFamily(name, url) {
    const { argument, family } = fontFaceFamily(name);
    return loadedFace(family) ?? fontLoader(argument, url);
  }

  /** Stores the file and computes its record at the same time; `ledger` records the store. */
  async function storeWithRecord({ file, bytes, projectId, projectPath, ledger }) {
    const data = await bytesOf(file, bytes);
    const store = fileAdapter.storeFile({ file, bytes: data, projectId, projectPath, idGenerator, getCurrentReference });
    ledger?.push(store);
    const [stored, sha256, mimeType] = await Promise.all([store, sha256Hex(data), mimeTypeOf(file, data)]);
    // The size of the bytes stored (the file's own unless other bytes were given), like the digest.
    return { fileId: stored.fileId, downloadUrl: stored.downloadUrl, fileRecord: { id: stored.fileId, mimeType, size: data.byteLength, sha256 } };
  }

  const storeTracked = (o, ledger) => storeWithRecord({ ...o, ledger });

  const base = (file, type, stored) => ({
    success: true, file, displayName: displayNameOf(file?.name), fileId: stored.fileId, downloadUrl: stored.downloadUrl,
    fileRecord: stored.fileRecord, type,
  });

  /** Removes the files stored by the ledger's stores that succeeded; failures to remove are logged. */
  async function takeBack(ledger) {
    const settled = await Promise.allSettled(ledger);
    for (const r of settled) {
      if (r.status !== 'fulfilled' || typeof r.value?.fileId !== 'string') continue;
      try {
        await fileAdapter.removeFile?.({ fileId: r.value.fileId, getCurrentReference });
      } catch (err) {
        console.error(`Failed to remove file ${r.value.fileId} of a failed upload:`, err);
      }
    }
  }

  async function uploadImage(file, { skipImageThumbnail }, ledger) {
    const storeWithRecord = (o) => storeTracked(o, ledger);
    // an image bomb is refused from its header, before it is stored or decoded
    await assertImageSizeAllowed(file);
    const [dimensions, stored] = await Promise.all([readImageDimensions(file), storeWithRecord({ file })]);
    const result = { ...base(file, 'image', stored), dimensions };
    if (skipImageThumbnail === true) return { ...result, fileRecords: [stored.fileRecord] };
    const thumbnailData = await createImageThumbnail(file, { maxWidth: THUMBNAIL_MAX_WIDTH, maxHeight: THUMBNAIL_MAX_HEIGHT, preferredFormat: 'image/webp', quality: 0.85 });
    const thumb = await storeWithRecord({ file: thumbnailData.blob });
    return { ...result, thumbnailFileId: thumb.fileId, thumbnailData, fileRecords: [stored.fileRecord, thumb.fileRecord] };
  }

  async function uploadAudio(file, ledger) {
    const storeWithRecord = (o) => storeTracked(o, ledger);
    const bytes = await bytesOf(file);
    const [waveformData, stored] = await Promise.all([decodeAudioWaveform(bytes), storeWithRecord({ file, bytes })]);
    const text = JSON.stringify({
      amplitudes: waveformData.amplitudes.map((a) => Math.round(a * 255)),
      duration: waveformData.duration, sampleRate: waveformData.sampleRate, channels: waveformData.channels,
    }, null, 2);
    const metadata = new File([text], `metadata_${idGenerator()}.json`, { type: 'application/json' });
    const waveform = await storeWithRecord({ file: metadata });
    return {
      ...base(file, 'audio', stored), waveformDataFileId: waveform.fileId ?? null, waveformData, duration: waveformData.duration,
      fileRecords: [stored.fileRecord, waveform.fileRecord],
    };
  }

  async function videoThumbnail(file, storeWithRecord) {
    try {
      const thumbnailData = await createVideoThumbnail(file, { timeOffset: 1, maxWidth: THUMBNAIL_MAX_WIDTH, maxHeight: THUMBNAIL_MAX_HEIGHT, format: 'image/jpeg', quality: 0.8 });
      return { thumbnailData, stored: await storeWithRecord({ file: thumbnailData.blob }) };
    } catch (err) {
      console.warn('[videoUpload] thumbnail.failed', { fileName: file?.name, fileSize: file?.size, fileType: file?.type, error: messageOf(err) });
      return null;
    }
  }

  async function uploadVideo(file, ledger) {
    const storeWithRecord = (o) => storeTracked(o, ledger);
    const [stored, metadata, thumb] = await Promise.all([storeWithRecord({ file }), readVideoMetadata(file), videoThumbnail(file, storeWithRecord)]);
    const result = { ...base(file, 'video', stored), duration: metadata?.duration, fileRecords: [stored.fileRecord] };
    if (metadata) result.dimensions = { width: metadata.width, height: metadata.height };
    if (thumb) {
      result.thumbnailFileId = thumb.stored.fileId;
      result.thumbnailData = thumb.thumbnailData;
      result.fileRecords.push(thumb.stored.fileRecord);
    }
    return result;
  }

  // Names the file and what it holds instead of the browser's load error
  // (a PNG named .ttf fails to load with "A network error occurred.").
  async function notAFont(file, err) {
    let what = '';
    try {
      const head = new Uint8Array(await file.slice(0, 4100).arrayBuffer());
      const sniffed = fontMimeTypeFromBytes(head) ? undefined : await fileTypeFromBuffer(head);
      if (sniffed) what = ` (its contents are ${sniffed.mime}, .${sniffed.ext})`;
    } catch {
      // what it holds stays untold
    }
    console.error(`Font file ${file?.name} could not be loaded:`, err);
    const name = typeof file?.name === 'string' && file.name !== '' ? ` "${file.name}"` : '';
    const reason = what ? `it is not a font${what}` : 'it could not be read as a font; it may be damaged';
    return Object.assign(new Error(`Invalid font file${name}: ${reason}. Choose a TTF, OTF, WOFF or WOFF2 font file.`), { code: 'invalid_font_file' });
  }

  async function uploadFont(file, ledger) {
    const fontName = fontNameOf(file?.name);
    const fontUrl = URL.createObjectURL(file);
    try {
      await loadFamily(fontName, fontUrl);
    } catch (err) {
      URL.revokeObjectURL(fontUrl);
      throw await notAFont(file, err);
    }
    const stored = await storeTracked({ file }, ledger);
    return { ...base(file, 'font', stored), fontName, fontUrl, fileRecords: [stored.fileRecord] };
  }

  async function uploadGeneric(file, ledger) {
    const store = fileAdapter.storeFile({ file, bytes: await bytesOf(file), idGenerator, getCurrentReference });
    ledger.push(store);
    const stored = await store;
    return { ...base(file, 'generic', { ...stored, fileRecord: null }), fileRecords: [] };
  }

  function uploadKind(file, options, ledger) {
    switch (detectUploadKind(file)) {
      case 'image': return uploadImage(file, options, ledger);
      case 'audio': return uploadAudio(file, ledger);
      case 'video': return uploadVideo(file, ledger);
      case 'font': return uploadFont(file, ledger);
      default: return uploadGeneric(file, ledger);
    }
  }

  /** One file's upload; when it fails, what it stored is removed before the failure goes on. */
  async function uploadOne(file, options) {
    const ledger = [];
    try {
      return await uploadKind(file, options, ledger);
    } catch (err) {
      await takeBack(ledger);
      throw err;
    }
  }

  async function getFileContent(fileId) {
    return fileAdapter.getFileContent({ fileId, getCurrentReference });
  }

  return {
    async storeFile({ file, bytes } = {}) {
      const stored = await storeWithRecord({ file, bytes });
      return { ...stored, fileRecords: [stored.fileRecord] };
    },

    storeFileForProject({ projectId, projectPath, file, bytes } = {}) {
      return storeWithRecord({ file, bytes, projectId, projectPath });
    },

    /** The results of the files that succeeded, in input order. */
    async uploadFiles(files, options = {}) {
      const list = Array.from(files ?? []);
      const stopOnError = fileAdapter.continueOnUploadError !== true;
      const results = await runWithConcurrency(list, async (file) => {
        if (stopOnError) return uploadOne(file, options ?? {});
        try {
          return await uploadOne(file, options ?? {});
        } catch (err) {
          console.error(`Failed to upload ${file?.name}:`, err);
          return { success: false, file, error: messageOf(err) };
        }
      }, { concurrency: 1, stopOnError });
      return results.filter((r) => r?.success === true);
    },

    getFileContent,

    /** Removes the files an upload stored (its item was then refused); nothing else is touched. */
    async discardUpload(result) {
      const ids = new Set([result?.fileId, result?.thumbnailFileId, result?.waveformDataFileId].filter((id) => typeof id === 'string' && id !== ''));
      await takeBack([...ids].map((fileId) => Promise.resolve({ fileId })));
    },

    async downloadMetadata(fileId) {
      try {
        const content = await getFileContent(fileId);
        const response = await fetch(content.url);
        if (!response.ok) {
          console.error('Failed to download metadata:', response.statusText);
          return null;
        }
        const value = await response.json();
        if (typeof content.revoke === 'function') content.revoke();
        return value;
      } catch (err) {
        console.error('Failed to download metadata:', err);
        return null;
      }
    },

    async loadFontFile({ fontName, fileId } = {}) {
      if (!fontName || !fileId || fileId === 'undefined') throw Object.assign(new Error(INVALID_FONT_PARAMETERS), { code: 'invalid_font_parameters' });
      try {
        const { url } = await getFileContent(fileId);
        await loadFamily(fontName, url);
        return { success: true };
      } catch (err) {
        console.error('Failed to load font file:', err);
        return { success: false, error: messageOf(err) };
      }
    },

    detectFileType: (file) => detectUploadKind(file),

    getFileByProjectId: (projectId, fileId) => fileAdapter.getFileByProjectId({ projectId, fileId }),
  };
}
