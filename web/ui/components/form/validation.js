// Field checks of the form, in order: required, date and time formats and
// bounds, then the rules. The first message found is the field's error.
import { readPath } from './valuePaths.js';
import { dataFields } from './definition.js';

const pad = (n) => String(n).padStart(2, '0');
const isLeap = (y) => y % 4 === 0 && (y % 100 !== 0 || y % 400 === 0);
const DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

/** yyyy-mm-dd naming a real calendar day, or null. */
export function normaliseDate(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(text));
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (mo < 1 || mo > 12 || d < 1) return null;
  const last = mo === 2 && isLeap(y) ? 29 : DAYS[mo - 1];
  return d <= last ? m[0] : null;
}

/** hh:mm or hh:mm:ss within a day, as hh:mm:ss, or null. */
export function normaliseTime(text) {
  const m = /^(\d{2}):(\d{2})(?::(\d{2}))?$/.exec(String(text));
  if (!m) return null;
  const [h, mi, s] = [Number(m[1]), Number(m[2]), Number(m[3] ?? 0)];
  if (h > 23 || mi > 59 || s > 59) return null;
  return `${pad(h)}:${pad(mi)}:${pad(s)}`;
}

/** A date, "T" and a time, normalised likewise, or null. */
export function normaliseDateTime(text) {
  const s = String(text);
  const i = s.indexOf('T');
  if (i < 0) return null;
  const d = normaliseDate(s.slice(0, i));
  const t = normaliseTime(s.slice(i + 1));
  return d && t ? `${d}T${t}` : null;
}

const TEMPORAL = {
  'input-date': { normalise: normaliseDate, message: 'Invalid date format' },
  'input-time': { normalise: normaliseTime, message: 'Invalid time format' },
  'input-datetime': { normalise: normaliseDateTime, message: 'Invalid date and time format' },
};

const BUILT_IN_PATTERNS = {
  email: /^[^\s@]+@[^\s@]+\.[^\s@]+$/,
  url: /^https?:\/\/.+/,
};

const isEmpty = (v) => v === null || v === undefined || v === '' || (Array.isArray(v) && v.length === 0);

function requiredMessage(field, value) {
  const r = field.required;
  if (!r) return null;
  // A number is missing only when it has none: 0 counts.
  const missing = field.type === 'input-number' ? value === null || value === undefined : isEmpty(value) || value === false;
  if (!missing) return null;
  return r !== null && typeof r === 'object' && typeof r.message === 'string' ? r.message : 'This field is required';
}

function temporalMessage(field, value) {
  const kind = TEMPORAL[field.type];
  if (!kind || isEmpty(value)) return null;
  const v = kind.normalise(value);
  if (v === null) return kind.message;
  for (const [bound, before, text] of [['min', true, 'Must be on or after '], ['max', false, 'Must be on or before ']]) {
    const b = field[bound];
    if (b === undefined || b === null || b === '') continue;
    const nb = kind.normalise(b);
    if (nb === null) continue;
    if (before ? v < nb : v > nb) return `${text}${b}`;
  }
  return null;
}

/** A built-in pattern by name, else the source compiled; null when it is no valid expression. */
function compilePattern(source) {
  if (typeof source === 'string' && Object.hasOwn(BUILT_IN_PATTERNS, source)) return BUILT_IN_PATTERNS[source];
  try {
    return new RegExp(String(source));
  } catch {
    return null;
  }
}

function ruleMessage(rule, text) {
  if (rule === null || typeof rule !== 'object') return null;
  const own = typeof rule.message === 'string' ? rule.message : null;
  switch (rule.rule) {
    case 'minLength':
      return text.length < Number(rule.value) ? own ?? `Must be at least ${rule.value} characters` : null;
    case 'maxLength':
      return text.length > Number(rule.value) ? own ?? `Must be at most ${rule.value} characters` : null;
    case 'pattern': {
      const re = compilePattern(rule.value);
      return re && re.test(text) ? null : own ?? 'Invalid format';
    }
    default:
      return null;
  }
}

/**
 * The field's error message, or null when it passes.
 * @param {object} field
 * @param {unknown} value
 * @returns {string|null}
 */
export function validateField(field, value) {
  const required = requiredMessage(field, value);
  if (required) return required;
  const temporal = temporalMessage(field, value);
  if (temporal) return temporal;
  if (!Array.isArray(field.rules) || isEmpty(value)) return null;
  const text = String(value);
  for (const rule of field.rules) {
    const m = ruleMessage(rule, text);
    if (m) return m;
  }
  return null;
}

/**
 * Validates every data field of a rendering against the values.
 * @returns {{valid: boolean, errors: Record<string, string>}}
 */
export function validateForm(rendered, values) {
  const errors = {};
  for (const f of dataFields(rendered)) {
    const m = validateField(f, readPath(values, f.name));
    if (m) errors[f.name] = m;
  }
  return { valid: Object.keys(errors).length === 0, errors };
}
