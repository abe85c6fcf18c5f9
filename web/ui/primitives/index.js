// The primitive element classes under their tag names.
import { TslnView } from './view.js';
import { TslnGrid } from './grid.js';
import { TslnText } from './text.js';
import { TslnImage } from './image.js';
import { TslnSvg } from './svg.js';
import { TslnButton } from './button.js';
import { TslnTag } from './tag.js';
import { TslnInput, TslnInputDate, TslnInputTime, TslnInputDatetime } from './input.js';
import { TslnInputNumber } from './inputNumber.js';
import { TslnTextarea } from './textarea.js';
import { TslnColorPicker } from './colorPicker.js';
import { TslnSlider } from './slider.js';
import { TslnCheckbox } from './checkbox.js';
import { TslnDialog } from './dialog.js';
import { TslnPopover } from './popover.js';
import { TslnCarousel } from './carousel.js';

export const PRIMITIVES = {
  'tsln-view': TslnView,
  'tsln-grid': TslnGrid,
  'tsln-text': TslnText,
  'tsln-image': TslnImage,
  'tsln-svg': TslnSvg,
  'tsln-button': TslnButton,
  'tsln-tag': TslnTag,
  'tsln-input': TslnInput,
  'tsln-input-date': TslnInputDate,
  'tsln-input-time': TslnInputTime,
  'tsln-input-datetime': TslnInputDatetime,
  'tsln-input-number': TslnInputNumber,
  'tsln-textarea': TslnTextarea,
  'tsln-color-picker': TslnColorPicker,
  'tsln-slider': TslnSlider,
  'tsln-checkbox': TslnCheckbox,
  'tsln-dialog': TslnDialog,
  'tsln-popover': TslnPopover,
  'tsln-carousel': TslnCarousel,
};

export { TslnView, TslnGrid, TslnText, TslnImage, TslnSvg, TslnButton, TslnTag };
