// The account pages as registry entries of the group "pages": sign-in (route
// "/authenticate") and the local registration page (no route).
import * as authenticate from './pages/authenticate/index.js';
import * as register from './pages/register/index.js';

export const registryEntries = { pages: { authenticate, register } };
