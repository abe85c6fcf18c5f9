// The registration page's handlers: the e-mail from the address, the form
// action and the back button.
import { getAuthUser } from '../../authSession.js';
import { ACCEPT_BOTH, EMAIL_REQUIRED, trimmedText } from '../accountForms.js';

const payloadEmail = (deps) => trimmedText(deps.appService.getPayload?.()?.email);

function handleAfterMount(deps) {
  deps.store.setEmail({ email: payloadEmail(deps) });
  deps.render();
}

function handleBackButtonClick(deps) {
  deps.appService.navigate('/authenticate');
}

function handleFormAction(deps, { _event }) {
  const { actionId, values } = _event?.detail ?? {};
  if (actionId !== 'register') return;
  const { appService } = deps;
  if (values?.acceptTerms !== true || values?.acceptPrivacy !== true) {
    appService.showAlert({ message: ACCEPT_BOTH });
    return;
  }
  const stored = getAuthUser(appService);
  const email = deps.store.selectEmail() || trimmedText(stored?.email) || payloadEmail(deps);
  if (!email) {
    appService.showAlert({ message: EMAIL_REQUIRED });
    return;
  }
  appService.setUserConfig('auth.user', { ...(stored ?? {}), email, registered: true });
  appService.navigate('/projects');
}

export const handlers = Object.freeze({ handleAfterMount, handleBackButtonClick, handleFormAction });
