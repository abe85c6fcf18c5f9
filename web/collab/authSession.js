// The signed-in account: the session record (the tokens) in the operating
// system's credential storage under "auth.session", the account record
// "auth.user" in the user configuration. The configuration is stored in clear,
// so the tokens never enter it.
//
// The credential storage is reached through an interface handed in (the host's
// credential commands): read, write and remove one secret text by key. When it
// answers "Credential storage is unavailable." the session is kept in memory
// for this run only and the author is told so once.
import { isPlainObject as isObject } from '../values/values.js';

export const AUTH_SESSION_KEY = 'auth.session';
export const AUTH_USER_KEY = 'auth.user';
export const CREDENTIAL_STORAGE_UNAVAILABLE = 'Credential storage is unavailable.';
export const MEMORY_SESSION_NOTICE = 'Credential storage is unavailable. You stay signed in only until the editor is closed.';
const DEFAULT_DISPLAY_COLOR = '#E2E8F0';

const text = (v) => (typeof v === 'string' ? v : '');

/** Whether a credential command failed because there is no credential service (host errors are strings). */
const isUnavailable = (error) => (typeof error === 'string' ? error : error?.message) === CREDENTIAL_STORAGE_UNAVAILABLE;

/** The account record of a profile user. */
export function toAuthUser(user) {
  const u = isObject(user) ? user : {};
  const color = text(u.creatorDisplayColor);
  return {
    id: text(u.id),
    email: text(u.email),
    name: text(u.creatorDisplayName),
    displayColor: color !== '' ? color : DEFAULT_DISPLAY_COLOR,
    avatar: text(u.creatorDisplayAvatar),
    registered: true,
  };
}

/** A stored session text → {authToken, refreshToken}, or null when it is not one. */
function parseSession(stored) {
  if (typeof stored !== 'string' || stored === '') return null;
  let value;
  try {
    value = JSON.parse(stored);
  } catch {
    return null;
  }
  return isObject(value) ? { authToken: text(value.authToken), refreshToken: text(value.refreshToken) } : null;
}

/** `auth.user` when it is an object. */
export function getAuthUser(appService) {
  const user = appService.getUserConfig(AUTH_USER_KEY);
  return isObject(user) ? user : undefined;
}

/**
 * The auth helpers over one credential storage; each helper is given
 * appService. The memory session of a run without credential storage lives
 * here, so start-up makes one set for the whole run.
 * @param {{ read(key: string): Promise<string | null | undefined>,
 *   write(key: string, secret: string): Promise<unknown>,
 *   remove(key: string): Promise<unknown> }} credentials
 */
export function createAuthSessionHelpers(credentials) {
  let memorySession = null;
  let told = false;

  async function readSession() {
    if (memorySession) return memorySession;
    try {
      return parseSession(await credentials.read(AUTH_SESSION_KEY));
    } catch (error) {
      if (isUnavailable(error)) return null;
      throw error;
    }
  }

  async function writeSession(appService, session) {
    try {
      await credentials.write(AUTH_SESSION_KEY, JSON.stringify(session));
      memorySession = null;
    } catch (error) {
      if (!isUnavailable(error)) throw error;
      memorySession = session;
      if (!told) {
        told = true;
        appService.showAlert({ message: MEMORY_SESSION_NOTICE });
      }
    }
  }

  async function getAuthToken() {
    return (await readSession())?.authToken.trim() ?? '';
  }

  async function getAuthSession(appService) {
    const authToken = await getAuthToken();
    return authToken ? { authToken, authUser: getAuthUser(appService) } : undefined;
  }

  return {
    getAuthToken,
    getAuthUser,
    toAuthUser,
    getAuthSession,

    /** `auth.user` when there is a token. */
    async getSignedInUser(appService) {
      return (await getAuthSession(appService))?.authUser;
    },

    /** Keeps the tokens of a sign-in or registration result, then its account record. */
    async saveAuthSession(appService, result) {
      const r = isObject(result) ? result : {};
      await writeSession(appService, { authToken: text(r.authToken), refreshToken: text(r.refreshToken) });
      appService.setUserConfig(AUTH_USER_KEY, toAuthUser(r.user));
    },

    /** Sign-out: the session and the account record go, even when removing the session fails. */
    async clearAuthSession(appService) {
      memorySession = null;
      try {
        await credentials.remove(AUTH_SESSION_KEY);
      } catch (error) {
        if (!isUnavailable(error)) throw error;
      } finally {
        appService.setUserConfig(AUTH_USER_KEY, undefined);
      }
    },
  };
}
