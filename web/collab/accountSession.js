// The auth helpers of this run, over the host's credential commands. One set
// per page load, so a session kept in memory (no credential service) lasts
// exactly as long as the run.
import { createHostCredentials } from '../host/hostCommands.js';
import { createAuthSessionHelpers } from './authSession.js';

export const authSession = createAuthSessionHelpers(createHostCredentials());
