// The registration page's store: the e-mail it registers. Pure.
import { REGISTER_DEFAULT_VALUES, REGISTER_PAGE_FORM } from '../accountForms.js';

export const registerStore = Object.freeze({
  createInitialState: () => ({ email: '' }),
  setEmail: ({ state }, { email }) => { state.email = email; },
  selectEmail: ({ state }) => state.email,
  selectViewData: ({ state }) => ({ ...state, form: REGISTER_PAGE_FORM, defaultValues: REGISTER_DEFAULT_VALUES }),
});
