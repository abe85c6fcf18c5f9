// The key under which every component element keeps its framework fields.
// Props are own properties of the element and may have any name the schema
// allows (even "store" or "template"), so the framework never reads its own
// state through a name a prop could take.

export const ELEMENT_FIELDS = Symbol.for('tslnElementFields');
