// Options of a form field made from project data. A form renders its
// definition as a template, so names and values (tags, colours, fonts,
// folders, images, enum values) are escaped to come out of that render
// exactly as typed.
import { escapeTemplateValue } from '../../framework/mortise/index.js';

/** The options escaped for the form's render (labels and values alike). */
export function toFieldOptions(options) {
  return Array.isArray(options) ? options.map(escapeTemplateValue) : options;
}
