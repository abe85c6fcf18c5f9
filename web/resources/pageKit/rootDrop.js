// Explorer rows of a catalog page where only folders may be dropped at the top level.

/** The rows with `dragOptions.canMoveToRoot`: true for folders, false for items. */
export const withRootDropRule = (rows) => (Array.isArray(rows) ? rows : []).map((row) => ({
  ...row, dragOptions: { ...(row?.dragOptions ?? {}), canMoveToRoot: row?.type === 'folder' },
}));
