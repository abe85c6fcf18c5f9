// The sign-in page's handlers: the three form actions and the back button.
import { authSession } from '../../accountSession.js';
import {
  ACCEPT_BOTH, EMAIL_REQUIRED, OTP_REQUIRED, REGISTRATION_EXPIRED, REGISTRATION_FAILED_NO_CODE, REISSUE_CODES,
  registerMessage, requestOtpMessage, trimmedText, verifyOtpMessage,
} from '../accountForms.js';
import { isPlainObject as isRecord } from '../../../values/values.js';

const alert = (deps, message) => deps.appService.showAlert({ message });
// Tests hand in their own helpers; the page otherwise uses the run's.
const authOf = (deps) => deps.authSession ?? authSession;
/** A sign-in or registration result that carries a session. */
const hasSession = (result) => isRecord(result) && trimmedText(result.authToken) !== '';

/**
 * Keeps the session and returns to the projects. A result without a token is
 * a failed call (`failure` gives the message of an error, else its fallback).
 */
async function signedIn(deps, result, failure) {
  if (!hasSession(result)) {
    alert(deps, failure());
    return;
  }
  try {
    await authOf(deps).saveAuthSession(deps.appService, result);
  } catch (err) {
    alert(deps, failure(err));
    return;
  }
  deps.appService.navigate('/projects');
}

async function requestOtp(deps, values) {
  const email = trimmedText(values.email);
  if (!email) return alert(deps, EMAIL_REQUIRED);
  try {
    await deps.apiService.requestAuthOtp({ email });
  } catch (err) {
    return alert(deps, requestOtpMessage(err));
  }
  deps.store.setOtpRequested({ email });
  deps.render();
}

async function verifyOtp(deps, values) {
  const otp = trimmedText(values.otp);
  if (!otp) return alert(deps, OTP_REQUIRED);
  const email = deps.store.selectRequestedEmail();
  if (!email) return alert(deps, EMAIL_REQUIRED);
  let result;
  try {
    result = await deps.apiService.authenticate({ email, otp });
  } catch (err) {
    return alert(deps, verifyOtpMessage(err));
  }
  if (isRecord(result) && result.isNewUser === true) {
    const registerCode = trimmedText(result.registerCode);
    if (!registerCode) return alert(deps, REGISTRATION_FAILED_NO_CODE);
    deps.store.setRegisterStep({ registerCode });
    deps.render();
    return;
  }
  await signedIn(deps, result, verifyOtpMessage);
}

/** A new registration code for an expired one, or '' when the service gives none. */
async function reissuedCode(deps, email, registerCode) {
  const next = await deps.apiService.reissueRegisterToken({ email, registerCode });
  return isRecord(next) ? trimmedText(next.registerCode) || trimmedText(next.token) : '';
}

async function register(deps, values) {
  if (values.acceptTerms !== true || values.acceptPrivacy !== true) return alert(deps, ACCEPT_BOTH);
  const email = deps.store.selectRequestedEmail();
  const registerCode = deps.store.selectRegisterCode();
  if (!email || !registerCode) return alert(deps, REGISTRATION_EXPIRED);
  let result;
  try {
    result = await deps.apiService.register({ email, registerCode });
  } catch (err) {
    if (!REISSUE_CODES.has(err?.code)) return alert(deps, registerMessage(err));
    // One new code, one more try: a second expiry is final.
    try {
      const code = await reissuedCode(deps, email, registerCode);
      if (!code) return alert(deps, REGISTRATION_EXPIRED);
      deps.store.setRegisterStep({ registerCode: code });
      deps.render();
      result = await deps.apiService.register({ email, registerCode: code });
    } catch (again) {
      return alert(deps, registerMessage(again));
    }
  }
  await signedIn(deps, result, registerMessage);
}

const ACTIONS = { 'request-otp': requestOtp, next: verifyOtp, register };

function handleBackButtonClick(deps) {
  deps.appService.navigate('/projects');
}

async function handleFormAction(deps, { _event }) {
  const { actionId, values, valid } = _event?.detail ?? {};
  // The form has shown its own messages for what it refused.
  if (valid === false) return;
  const action = Object.hasOwn(ACTIONS, actionId) ? ACTIONS[actionId] : null;
  if (action) await action(deps, isRecord(values) ? values : {});
}

export const handlers = Object.freeze({ handleBackButtonClick, handleFormAction });
