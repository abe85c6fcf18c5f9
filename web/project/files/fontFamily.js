// The family argument of a font face for a name taken from a file name.
// Engines differ: some take the argument as the literal name, others parse it
// as CSS, where quotes, brackets or a leading digit make a bare name invalid.
// A name the engine refuses bare goes as a quoted CSS string, which names the
// same family there; where the bare name is taken, it is the family itself.
import { cssFamilyString } from './names.js';

/**
 * @param {string} name
 * @param {any} [Face]  the font face constructor (the page's by default)
 * @returns {{ argument: string, family: string }} what to construct with, and the family a face of it reports
 */
export function fontFaceFamily(name, Face = globalThis.FontFace) {
  try {
    return { argument: name, family: new Face(name, 'url(data:,)').family };
  } catch {
    const argument = cssFamilyString(name);
    return { argument, family: new Face(argument, 'url(data:,)').family };
  }
}

/** The document's loaded face of that family, or undefined. */
export function loadedFace(family, fonts = globalThis.document?.fonts) {
  if (!fonts) return undefined;
  for (const face of fonts) if (face.family === family && face.status === 'loaded') return face;
  return undefined;
}
