// The sign-in page's step store: which form shows, the e-mail the code was
// requested for and the registration code of a new user. Pure, so it runs
// under node.
import { REGISTER_DEFAULT_VALUES, REGISTER_FORM, REQUEST_OTP_FORM, VERIFY_OTP_FORM } from '../accountForms.js';

export const STEPS = Object.freeze({ requestOtp: 'request-otp', verifyOtp: 'verify-otp', register: 'register' });

export const authenticateStore = Object.freeze({
  createInitialState: () => ({ step: STEPS.requestOtp, requestedEmail: '', registerCode: '' }),
  setOtpRequested: ({ state }, { email }) => {
    state.step = STEPS.verifyOtp;
    state.requestedEmail = email;
    state.registerCode = '';
  },
  setRegisterStep: ({ state }, { registerCode }) => {
    state.step = STEPS.register;
    state.registerCode = registerCode;
  },
  selectRequestedEmail: ({ state }) => state.requestedEmail,
  selectRegisterCode: ({ state }) => state.registerCode,
  selectViewData: ({ state }) => ({
    ...state,
    isRequestOtpStep: state.step === STEPS.requestOtp,
    isOtpStep: state.step === STEPS.verifyOtp,
    isRegisterStep: state.step === STEPS.register,
    showEmail: state.step !== STEPS.requestOtp,
    requestOtpForm: REQUEST_OTP_FORM,
    verifyOtpForm: VERIFY_OTP_FORM,
    registerForm: REGISTER_FORM,
    requestOtpDefaultValues: { email: state.requestedEmail },
    verifyOtpDefaultValues: { otp: '' },
    registerDefaultValues: REGISTER_DEFAULT_VALUES,
  }),
});
