// The 31 easing curves animations may name, as functions on 0..1 (Penner's
// set). The name list's order is also the order of the easing messages.

import { fail } from './shape.js';

const BACK = 1.70158;
const BACK_IN_OUT = BACK * 1.525; // 2.5949095
const BOUNCE_N = 7.5625;
const BOUNCE_D = 2.75;
const ELASTIC = (2 * Math.PI) / 3;
const ELASTIC_IN_OUT = (2 * Math.PI) / 4.5;

function bounceOut(t) {
  if (t < 1 / BOUNCE_D) return BOUNCE_N * t * t;
  if (t < 2 / BOUNCE_D) { const u = t - 1.5 / BOUNCE_D; return BOUNCE_N * u * u + 0.75; }
  if (t < 2.5 / BOUNCE_D) { const u = t - 2.25 / BOUNCE_D; return BOUNCE_N * u * u + 0.9375; }
  const u = t - 2.625 / BOUNCE_D;
  return BOUNCE_N * u * u + 0.984375;
}

/** Power easings x^n in, out and in-out. */
function power(n) {
  return [
    (t) => t ** n,
    (t) => 1 - (1 - t) ** n,
    (t) => (t < 0.5 ? 2 ** (n - 1) * t ** n : 1 - (-2 * t + 2) ** n / 2),
  ];
}

const FAMILIES = {
  Quad: power(2),
  Cubic: power(3),
  Quart: power(4),
  Quint: power(5),
  Sine: [
    (t) => 1 - Math.cos((t * Math.PI) / 2),
    (t) => Math.sin((t * Math.PI) / 2),
    (t) => -(Math.cos(Math.PI * t) - 1) / 2,
  ],
  Expo: [
    (t) => (t === 0 ? 0 : t === 1 ? 1 : 2 ** (10 * t - 10)),
    (t) => (t === 0 ? 0 : t === 1 ? 1 : 1 - 2 ** (-10 * t)),
    (t) => (t === 0 ? 0 : t === 1 ? 1 : t < 0.5 ? 2 ** (20 * t - 10) / 2 : (2 - 2 ** (-20 * t + 10)) / 2),
  ],
  Circ: [
    (t) => 1 - Math.sqrt(1 - t * t),
    (t) => Math.sqrt(1 - (t - 1) ** 2),
    (t) => (t < 0.5 ? (1 - Math.sqrt(1 - (2 * t) ** 2)) / 2 : (Math.sqrt(1 - (-2 * t + 2) ** 2) + 1) / 2),
  ],
  Back: [
    (t) => (BACK + 1) * t ** 3 - BACK * t * t,
    (t) => 1 + (BACK + 1) * (t - 1) ** 3 + BACK * (t - 1) ** 2,
    (t) => (t < 0.5
      ? ((2 * t) ** 2 * ((BACK_IN_OUT + 1) * 2 * t - BACK_IN_OUT)) / 2
      : ((2 * t - 2) ** 2 * ((BACK_IN_OUT + 1) * (2 * t - 2) + BACK_IN_OUT) + 2) / 2),
  ],
  Bounce: [
    (t) => 1 - bounceOut(1 - t),
    bounceOut,
    (t) => (t < 0.5 ? (1 - bounceOut(1 - 2 * t)) / 2 : (1 + bounceOut(2 * t - 1)) / 2),
  ],
  Elastic: [
    (t) => (t === 0 ? 0 : t === 1 ? 1 : -(2 ** (10 * t - 10)) * Math.sin((t * 10 - 10.75) * ELASTIC)),
    (t) => (t === 0 ? 0 : t === 1 ? 1 : 2 ** (-10 * t) * Math.sin((t * 10 - 0.75) * ELASTIC) + 1),
    (t) => (t === 0 ? 0 : t === 1 ? 1 : t < 0.5
      ? -(2 ** (20 * t - 10) * Math.sin((20 * t - 11.125) * ELASTIC_IN_OUT)) / 2
      : (2 ** (-20 * t + 10) * Math.sin((20 * t - 11.125) * ELASTIC_IN_OUT)) / 2 + 1),
  ],
};

const FUNCTIONS = new Map([['linear', (t) => t]]);
for (const [family, [easeIn, easeOut, easeInOut]] of Object.entries(FAMILIES)) {
  FUNCTIONS.set(`easeIn${family}`, easeIn);
  FUNCTIONS.set(`easeOut${family}`, easeOut);
  FUNCTIONS.set(`easeInOut${family}`, easeInOut);
}

/** Easing names in message order. */
export const EASINGS = Object.freeze([...FUNCTIONS.keys()]);

/** The names joined as the easing messages list them. */
export const EASING_LIST_TEXT = EASINGS.join(', ');

export function isEasingName(name) {
  return typeof name === 'string' && FUNCTIONS.has(name);
}

/**
 * @param {string} name
 * @returns {(t: number) => number}
 */
export function getEasing(name) {
  const fn = typeof name === 'string' ? FUNCTIONS.get(name) : undefined;
  if (!fn) fail(`Unsupported easing: ${name}`, 'unsupported_easing');
  return fn;
}
