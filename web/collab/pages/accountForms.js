// The sign-in and registration forms (definitions for tsln-form) and the
// alert texts of the account service's error codes. Server messages are shown
// only as alert text, never as markup.

// One or more characters that are neither white space nor "@", "@", the same,
// a dot, the same: a whole-value e-mail address.
export const EMAIL_PATTERN = '^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$';

export const REQUEST_OTP_FORM = Object.freeze({
  title: 'Login',
  fields: [{
    name: 'email', type: 'input-text', label: 'Email', placeholder: 'name@example.com', required: true,
    rules: [{ rule: 'pattern', value: EMAIL_PATTERN, message: 'Please enter a valid email address' }],
  }],
  actions: { buttons: [{ id: 'request-otp', variant: 'pr', label: 'Request OTP', type: 'submit', validate: true }] },
});

export const VERIFY_OTP_FORM = Object.freeze({
  title: 'Login',
  fields: [{
    name: 'otp', type: 'input-text', label: 'OTP', placeholder: 'Enter OTP', required: true,
    rules: [{ rule: 'pattern', value: '^.+$', message: 'OTP is required' }],
  }],
  actions: { buttons: [{ id: 'next', variant: 'pr', label: 'Next', type: 'submit', validate: true }] },
});

const registerForm = (required) => Object.freeze({
  title: 'Register',
  fields: [
    { type: 'read-only-text', content: 'Complete registration to continue.' },
    { name: 'acceptTerms', type: 'checkbox', content: 'I accept Terms & Conditions', ...(required ? { required: true } : {}) },
    { name: 'acceptPrivacy', type: 'checkbox', content: 'I accept Privacy Policy', ...(required ? { required: true } : {}) },
  ],
  actions: { buttons: [{ id: 'register', variant: 'pr', label: 'Register', type: 'submit' }] },
});

/** The sign-in page's register step. */
export const REGISTER_FORM = registerForm(true);
/** The registration page's form: the same, neither box marked required. */
export const REGISTER_PAGE_FORM = registerForm(false);

export const REGISTER_DEFAULT_VALUES = Object.freeze({ acceptTerms: false, acceptPrivacy: false });

export const EMAIL_REQUIRED = 'Email is required.';
export const OTP_REQUIRED = 'OTP is required.';
export const ACCEPT_BOTH = 'Please accept Terms and Privacy Policy.';
export const REGISTRATION_EXPIRED = 'Registration session expired. Please login again.';
export const REGISTRATION_FAILED_NO_CODE = 'Registration failed. Please request OTP again.';

const REQUEST_OTP_MESSAGES = { VALIDATION_ERROR: 'Please enter a valid email.' };
const VERIFY_OTP_MESSAGES = {
  VALIDATION_ERROR: 'Please enter a valid OTP.',
  OTP_NOT_FOUND: 'OTP not found. Please request a new OTP.',
  OTP_INVALID: 'Invalid OTP. Please try again.',
  OTP_EXPIRED: 'OTP expired. Please request a new OTP.',
};
const REGISTER_MESSAGES = {
  VALIDATION_ERROR: 'Invalid registration request.',
  REGISTER_CODE_NOT_FOUND: REGISTRATION_EXPIRED,
  REGISTER_CODE_INVALID: 'Registration session is invalid. Please login again.',
  REGISTER_CODE_EXPIRED: REGISTRATION_EXPIRED,
};

/** Codes after which a registration asks once for a new code. */
export const REISSUE_CODES = new Set(['REGISTER_CODE_NOT_FOUND', 'REGISTER_CODE_INVALID', 'REGISTER_CODE_EXPIRED']);

const messageBy = (table, fallback) => (error) => {
  const code = error?.code;
  if (typeof code === 'string' && Object.hasOwn(table, code)) return table[code];
  const message = typeof error === 'string' ? error : error?.message;
  return typeof message === 'string' && message.trim() !== '' ? message : fallback;
};

export const requestOtpMessage = messageBy(REQUEST_OTP_MESSAGES, 'Failed to request OTP. Please try again.');
export const verifyOtpMessage = messageBy(VERIFY_OTP_MESSAGES, 'Failed to verify OTP. Please try again.');
export const registerMessage = messageBy(REGISTER_MESSAGES, 'Failed to register. Please try again.');

export const trimmedText = (v) => (typeof v === 'string' ? v.trim() : '');
