// The primitive element classes under their tag names.
import { TslnView } from './view.js';
import { TslnGrid } from './grid.js';
import { TslnText } from './text.js';
import { TslnImage } from './image.js';
import { TslnSvg } from './svg.js';
import { TslnButton } from './button.js';
import { TslnTag } from './tag.js';

export const PRIMITIVES = {
  'tsln-view': TslnView,
  'tsln-grid': TslnGrid,
  'tsln-text': TslnText,
  'tsln-image': TslnImage,
  'tsln-svg': TslnSvg,
  'tsln-button': TslnButton,
  'tsln-tag': TslnTag,
};

export { TslnView, TslnGrid, TslnText, TslnImage, TslnSvg, TslnButton, TslnTag };
