// The file service brings files into a project: every file is stored under a
// new id through the platform's file adapter while its SHA-256 is computed,
// giving the record that the project's "file.create" carries; by its kind it
// also gets a thumbnail (images, videos), a waveform file (sounds) or a loaded
// font face (fonts). Files are processed one at a time; on the desktop the
// first failing file stops an upload and the files stored before it stay.
import { detectFontMimeType, loadFontFace } from '../media/fontFiles.js';
import { runWithConcurrency } from '../../host/concurrency.js';
import { generateId } from '../model/ids.js';
import { detectUploadKind } from '../media/uploadKind.js';
import { createImageThumbnail, readImageDimensions } from '../media/images.js';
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

  /** Stores the file and computes its record at the same time. */
  async function storeWithRecord({ file, bytes, projectId, projectPath }) {
    const data = await bytesOf(file, bytes);
    const [stored, sha256, mimeType] = await Promise.all([
      fileAdapter.storeFile({ file, bytes: data, projectId, projectPath, idGenerator, getCurrentReference }),
      sha256Hex(data),
      mimeTypeOf(file, data),
    ]);
    // The size of the bytes stored (the file's own unless other bytes were given), like the digest.
    return { fileId: stored.fileId, downloadUrl: stored.downloadUrl, fileRecord: { id: stored.fileId, mimeType, size: data.byteLength, sha256 } };
  }

  const base = (file, type, stored) => ({
    success: true, file, displayName: displayNameOf(file?.name), fileId: stored.fileId, downloadUrl: stored.downloadUrl,
    fileRecord: stored.fileRecord, type,
  });

  async function uploadImage(file, { skipImageThumbnail }) {
    const [dimensions, stored] = await Promise.all([readImageDimensions(file), storeWithRecord({ file })]);
    const result = { ...base(file, 'image', stored), dimensions };
    if (skipImageThumbnail === true) return { ...result, fileRecords: [stored.fileRecord] };
    const thumbnailData = await createImageThumbnail(file, { maxWidth: THUMBNAIL_MAX_WIDTH, maxHeight: THUMBNAIL_MAX_HEIGHT, preferredFormat: 'image/webp', quality: 0.85 });
    const thumb = await storeWithRecord({ file: thumbnailData.blob });
    return { ...result, thumbnailFileId: thumb.fileId, thumbnailData, fileRecords: [stored.fileRecord, thumb.fileRecord] };
  }

  async function uploadAudio(file) {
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

  async function videoThumbnail(file) {
    try {
      const thumbnailData = await createVideoThumbnail(file, { timeOffset: 1, maxWidth: THUMBNAIL_MAX_WIDTH, maxHeight: THUMBNAIL_MAX_HEIGHT, format: 'image/jpeg', quality: 0.8 });
      return { thumbnailData, stored: await storeWithRecord({ file: thumbnailData.blob }) };
    } catch (err) {
      console.warn('[videoUpload] thumbnail.failed', { fileName: file?.name, fileSize: file?.size, fileType: file?.type, error: messageOf(err) });
      return null;
    }
  }

  async function uploadVideo(file) {
    const [stored, metadata, thumb] = await Promise.all([storeWithRecord({ file }), readVideoMetadata(file), videoThumbnail(file)]);
    const result = { ...base(file, 'video', stored), duration: metadata?.duration, fileRecords: [stored.fileRecord] };
    if (metadata) result.dimensions = { width: metadata.width, height: metadata.height };
    if (thumb) {
      result.thumbnailFileId = thumb.stored.fileId;
      result.thumbnailData = thumb.thumbnailData;
      result.fileRecords.push(thumb.stored.fileRecord);
    }
    return result;
  }

  async function uploadFont(file) {
    const fontName = fontNameOf(file?.name);
    const fontUrl = URL.createObjectURL(file);
    try {
      await loadFamily(fontName, fontUrl);
    } catch (err) {
      URL.revokeObjectURL(fontUrl);
      throw Object.assign(new Error(`Invalid font file: ${messageOf(err)}`), { code: 'invalid_font_file' });
    }
    const stored = await storeWithRecord({ file });
    return { ...base(file, 'font', stored), fontName, fontUrl, fileRecords: [stored.fileRecord] };
  }

  async function uploadGeneric(file) {
    const stored = await fileAdapter.storeFile({ file, bytes: await bytesOf(file), idGenerator, getCurrentReference });
    return { ...base(file, 'generic', { ...stored, fileRecord: null }), fileRecords: [] };
  }

  function uploadOne(file, options) {
    switch (detectUploadKind(file)) {
      case 'image': return uploadImage(file, options);
      case 'audio': return uploadAudio(file);
      case 'video': return uploadVideo(file);
      case 'font': return uploadFont(file);
      default: return uploadGeneric(file);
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
