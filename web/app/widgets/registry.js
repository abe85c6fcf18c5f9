// The shared widgets of the editor, as entries of the registry group
// "components" (each a module set: schema, view, store, handlers, methods).
import * as audioPlayer from './audioPlayer/index.js';
import * as baseFileExplorer from './baseFileExplorer/index.js';
import * as detailPanel from './detailPanel/index.js';
import * as detailView from './detailView/index.js';
import * as dragDrop from './dragDrop/index.js';
import * as dragDropBar from './dragDropBar/index.js';
import * as fileImage from './fileImage/index.js';
import * as fontPreview from './fontPreview/index.js';
import * as imageSelector from './imageSelector/index.js';
import * as resizablePanel from './resizablePanel/index.js';
import * as squareImageCropDialog from './squareImageCropDialog/index.js';
import * as squareImageCropper from './squareImageCropper/index.js';
import * as stackedFileImages from './stackedFileImages/index.js';

export const registryEntries = {
  components: {
    audioPlayer,
    baseFileExplorer,
    detailPanel,
    detailView,
    dragDrop,
    dragDropBar,
    fileImage,
    fontPreview,
    imageSelector,
    resizablePanel,
    squareImageCropDialog,
    squareImageCropper,
    stackedFileImages,
  },
};
