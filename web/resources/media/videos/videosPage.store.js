// The videos page's store: the media page store of the machinery with the
// video cards, detail fields and edit form, plus the video preview dialog.
import { createMediaPageStore, createTagSelectField, matchesResourceSearch, mediaCenterItemContextMenuItems } from '../../pageKit/index.js';
import { VIDEO_ENDINGS, pendingVideoCard, videoCard, videoDetailFields } from './videoRules.js';

/** The "Edit Video" form; the tag field lists the videos' tags. */
export function editVideoForm(tagOptions = []) {
  return {
    title: 'Edit Video',
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true },
      { name: 'description', type: 'input-textarea', label: 'Description', required: false },
      createTagSelectField({ options: tagOptions }),
      { type: 'slot', slot: 'video-slot', label: 'Video' },
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Update Video', validate: true }] },
  };
}

const hasText = (v) => typeof v === 'string' && v !== '';

const base = createMediaPageStore({
  itemType: 'video',
  resourceType: 'videos',
  title: 'Videos',
  uploadText: 'Upload',
  acceptedFileTypes: [...VIDEO_ENDINGS],
  showZoomControls: true,
  centerItemContextMenuItems: mediaCenterItemContextMenuItems('Preview'),
  matchesSearch: matchesResourceSearch,
  tagging: {},
  buildMediaItem: videoCard,
  buildPendingMediaItem: pendingVideoCard,
  buildDetailFields: videoDetailFields,
  getSelectedPreviewFileId: (item) => item.thumbnailFileId,
  extendViewData: ({ state, baseViewData }) => ({
    ...baseViewData,
    hasDetail: baseViewData.selectedDetailId !== undefined,
    hasSelectedVideo: baseViewData.selectedItemId !== undefined && baseViewData.selectedDetailId === baseViewData.selectedItemId,
    hasSelectedThumbnail: hasText(baseViewData.selectedPreviewFileId),
    editForm: editVideoForm(baseViewData.tagFilterOptions),
    hasEditPreview: hasText(state.editPreviewFileId),
    videoVisible: state.videoVisible,
    hasVideoUrl: hasText(state.selectedVideo?.url),
    videoUrl: state.selectedVideo?.url ?? '',
    videoFileType: state.selectedVideo?.fileType ?? '',
    videoAutoplay: state.selectedVideo?.autoplay === true,
    videoMuted: state.selectedVideo?.muted === true,
    previewReady: state.isVideoPreviewReady ? 'true' : 'false',
  }),
});

export const store = Object.freeze({
  ...base,
  createInitialState: (args) => ({ ...base.createInitialState(args), videoVisible: false, isVideoPreviewReady: false, selectedVideo: undefined }),
  showVideoPreview({ state }, { url, fileType, autoplay, muted } = {}) {
    state.selectedVideo = { url, fileType: typeof fileType === 'string' ? fileType : '', autoplay: autoplay === true, muted: muted === true };
    state.videoVisible = true;
    state.isVideoPreviewReady = false;
  },
  setVideoPreviewReady({ state }, { ready } = {}) {
    state.isVideoPreviewReady = ready === true;
  },
  hideVideoPreview({ state }) {
    state.videoVisible = false;
    state.selectedVideo = undefined;
    state.isVideoPreviewReady = false;
  },
});
