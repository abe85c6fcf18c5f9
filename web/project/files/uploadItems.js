// Item data built from upload results, and the import of one image file.

const dims = (upload) => ({ width: upload?.dimensions?.width, height: upload?.dimensions?.height });

export const toImageDataFromUpload = (u) => ({ type: 'image', fileId: u.fileId, thumbnailFileId: u.thumbnailFileId, name: u.displayName, ...dims(u) });
export const toSpriteDataFromUpload = (u) => ({ fileId: u.fileId, thumbnailFileId: u.thumbnailFileId, name: u.displayName, ...dims(u) });
export const toSoundDataFromUpload = (u) => ({
  type: 'sound', fileId: u.fileId, name: u.displayName, description: '', waveformDataFileId: u.waveformDataFileId, duration: u.duration,
});
export const toSoundReplaceData = (u) => ({ fileId: u.fileId, waveformDataFileId: u.waveformDataFileId, duration: u.duration });
export const toVideoDataFromUpload = (u) => ({
  type: 'video', fileId: u.fileId, thumbnailFileId: u.thumbnailFileId, name: u.displayName, description: '', duration: u.duration, ...dims(u),
});
export const toVideoReplaceData = (u) => ({ fileId: u.fileId, thumbnailFileId: u.thumbnailFileId, name: u.displayName, duration: u.duration, ...dims(u) });
export const toFontDataFromUpload = (u, { name, description = '', fontFamily } = {}) => ({
  type: 'font', fileId: u.fileId, name: name ?? u.displayName, description, fontFamily,
});
export const toFontReplaceData = (u, { fontFamily } = {}) => ({ fileId: u.fileId, fontFamily });

/**
 * Uploads one image file and creates its item at the end of `parentId`.
 * @returns {Promise<{ valid: true, imageId: string, uploadResult: any } | { valid: false, error: any }>}
 */
export async function uploadImageAndCreate({ file, parentId, imageId, uploadFiles, createImage, discardUpload }) {
  const results = await uploadFiles([file]);
  const uploadResult = Array.isArray(results) ? results[0] : undefined;
  if (!uploadResult) return { valid: false, error: { code: 'upload_failed', message: 'Failed to upload image.' } };
  const created = await createImage({
    imageId,
    data: toImageDataFromUpload(uploadResult),
    fileRecords: uploadResult.fileRecords,
    parentId,
    position: 'last',
  });
  if (created && typeof created === 'object' && created.valid === false) {
    await discardUpload?.(uploadResult);
    return created;
  }
  return { valid: true, imageId, uploadResult };
}
