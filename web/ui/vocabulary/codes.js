// Code tables of the attribute vocabulary: which short code of which attribute
// means which CSS declarations. Everything the class sheets say comes from here.

/** Breakpoints, widest first (the order of the sheet's blocks after the default one). */
export const BREAKPOINTS = [
  { name: 'xl', max: 1280 },
  { name: 'lg', max: 1024 },
  { name: 'md', max: 768 },
  { name: 'sm', max: 640 },
];

export const SIZE_CODES = ['xs', 'sm', 'md', 'lg', 'xl'];

const tokenMap = (codes, token) => Object.fromEntries(codes.map((c) => [c, `var(--${token}-${c})`]));

export const SPACING = tokenMap(SIZE_CODES, 'spacing');
export const RADIUS = tokenMap([...SIZE_CODES, 'f'], 'border-radius');
export const BORDER_WIDTH = { none: '0', ...tokenMap(SIZE_CODES, 'border-width') };
export const SHADOW = tokenMap(['sm', 'md', 'lg'], 'shadow');

const colours = {
  pr: 'var(--primary)', se: 'var(--secondary)', de: 'var(--destructive)', fg: 'var(--foreground)',
  bg: 'var(--background)',
};
/** Background codes (`bgc`). */
export const BACKGROUND = { ...colours, su: 'var(--surface)', mu: 'var(--muted)', ac: 'var(--accent)', bo: 'var(--border)' };
/** Border colour codes (`bc`). */
export const BORDER_COLOUR = { ...BACKGROUND, tr: 'transparent' };
/** Text and icon colour codes (`c`). */
export const TEXT_COLOUR = {
  ...colours, mu: 'var(--muted-foreground)', ac: 'var(--accent)', bo: 'var(--border)', tr: 'transparent',
  'pr-fg': 'var(--primary-foreground)', 'se-fg': 'var(--secondary-foreground)', 'de-fg': 'var(--destructive-foreground)',
  'mu-fg': 'var(--muted-foreground)', 'ac-fg': 'var(--accent-foreground)',
};

export const CURSORS = ['alias', 'all-scroll', 'auto', 'cell', 'col-resize', 'context-menu', 'copy', 'crosshair',
  'default', 'e-resize', 'ew-resize', 'grab', 'grabbing', 'help', 'move', 'n-resize', 'ne-resize', 'nesw-resize',
  'ns-resize', 'nw-resize', 'nwse-resize', 'no-drop', 'none', 'not-allowed', 'pointer', 'progress', 'row-resize',
  's-resize', 'se-resize', 'sw-resize', 'text', 'url', 'w-resize', 'wait', 'zoom-in', 'zoom-out'];

export const TYPE_STEPS = ['h1', 'h2', 'h3', 'h4', 'lg', 'md', 'sm', 'xs'];

/** Declarations of one type-scale step. */
export const typeStep = (s) => ({
  'font-size': `var(--${s}-font-size)`, 'font-weight': `var(--${s}-font-weight)`,
  'line-height': `var(--${s}-line-height)`, 'letter-spacing': `var(--${s}-letter-spacing)`,
});

/**
 * An attribute family: attribute name -> { code -> declarations } plus which
 * forms exist. `props` lists the CSS properties one code value is written to.
 */
const valued = (props, values) => Object.fromEntries(Object.entries(values).map(([code, v]) => [code, Object.fromEntries(props.map((p) => [p, v]))]));

const sides = (prefix, prop) => ({
  [prefix]: [prop],
  [`${prefix}t`]: [`${prop}-top`],
  [`${prefix}r`]: [`${prop}-right`],
  [`${prefix}b`]: [`${prop}-bottom`],
  [`${prefix}l`]: [`${prop}-left`],
  [`${prefix}h`]: [`${prop}-left`, `${prop}-right`],
  [`${prefix}v`]: [`${prop}-top`, `${prop}-bottom`],
});

/** Padding attributes: name -> code -> declarations. */
export const PADDING = Object.fromEntries(Object.entries(sides('p', 'padding')).map(([a, props]) => [a, valued(props, SPACING)]));
/** Margin attributes. */
export const MARGIN = Object.fromEntries(Object.entries(sides('m', 'margin')).map(([a, props]) => [a, valued(props, SPACING)]));

export const GAP = {
  g: valued(['gap', '--tsln-flex-gap'], SPACING),
  gv: valued(['row-gap', '--tsln-flex-gap'], SPACING),
  gh: valued(['column-gap', '--tsln-flex-gap'], SPACING),
};

export const BORDER = {
  bw: valued(['border-width'], BORDER_WIDTH),
  bwt: valued(['border-top-width'], BORDER_WIDTH),
  bwr: valued(['border-right-width'], BORDER_WIDTH),
  bwb: valued(['border-bottom-width'], BORDER_WIDTH),
  bwl: valued(['border-left-width'], BORDER_WIDTH),
  bc: valued(['border-color'], BORDER_COLOUR),
  br: valued(['border-radius'], RADIUS),
};

export const BACKGROUND_ATTR = { bgc: valued(['background-color'], BACKGROUND) };
export const SHADOW_ATTR = { shadow: valued(['box-shadow'], SHADOW) };
export const CURSOR_ATTR = { cur: Object.fromEntries(CURSORS.map((c) => [c, { cursor: c }])) };
export const TEXT_COLOUR_ATTR = { c: valued(['color'], TEXT_COLOUR) };

export const POSITION = {
  pos: { rel: { position: 'relative' }, abs: { position: 'absolute' }, fix: { position: 'fixed' } },
  edge: {
    f: { top: '0', right: '0', bottom: '0', left: '0', height: '100%' },
    t: { top: '0', left: '0', right: '0' },
    b: { bottom: '0', left: '0', right: '0' },
    l: { top: '0', bottom: '0', left: '0', height: '100%' },
    r: { top: '0', bottom: '0', right: '0', height: '100%' },
  },
};

/** Boolean attributes of a box: present means on. */
export const scrollBooleans = {
  sv: { 'overflow-y': 'auto', 'scrollbar-gutter': 'stable', 'flex-wrap': 'nowrap', 'min-height': '0' },
  sh: { 'overflow-x': 'auto', 'scrollbar-gutter': 'stable', 'flex-wrap': 'nowrap', 'min-width': '0' },
};
