// Boolean props of the composites: a prop is on unless it is absent, null,
// false or the attribute text "false".

/** Whether a boolean prop is on. */
export const isOn = (v) => v !== undefined && v !== null && v !== false && v !== 'false';
