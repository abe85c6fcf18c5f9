// View data of the preview canvas: only its aspect ratio.
import { normalizeCanvasAspectRatio } from './aspectRatio.js';

export const selectViewData = ({ props }) => ({ canvasAspectRatio: normalizeCanvasAspectRatio(props?.canvasAspectRatio) });
