// The account API client: JSON-RPC 2.0 over HTTP POST to "/rpc" under the API
// base URL, for e-mail sign-in, registration, the profile and cloud projects.
//
// The client keeps nothing but its request counter; tokens are handed in per
// call and only travel in the "authorization" header of a request to the RPC
// URL. That is why a base URL must be "https:" unless it is a loopback
// address, why redirects are refused (the header would follow them), and why
// no token is ever copied into an error, a log line or a URL. Response bodies
// are read as JSON data and nothing else.
import { isPlainObject as isObject } from '../values/values.js';

export const DEFAULT_LOCAL_API_BASE_URL = 'http://127.0.0.1:8787';
export const DEFAULT_REMOTE_API_BASE_URL = 'https://127.0.0.1:8787';

const NOT_CONFIGURED = 'API base URL is not configured.';
const INSECURE = 'API base URL must use https unless it is a loopback address.';
const REDACTED = '[redacted]';
// Page hosts on which the page's `apiBaseUrl` query parameter is honoured, and
// the only hosts that parameter may point to.
const LOCAL_PAGE_HOSTS = new Set(['localhost', '127.0.0.1', '::1']);

const text = (v) => (typeof v === 'string' ? v : '');
const trimmed = (v) => text(v).trim();
const withoutTrailingSlashes = (v) => v.replace(/\/+$/, '');
/** The URL's host name without the brackets of an IPv6 address. */
const bareHostname = (u) => u.hostname.replace(/^\[(.*)\]$/, '$1').toLowerCase();

function parseUrl(value) {
  try {
    return new URL(value);
  } catch {
    return null;
  }
}

function isLoopbackHostname(hostname) {
  return hostname === 'localhost' || hostname === '::1' || /^127(\.\d{1,3}){3}$/.test(hostname);
}

/**
 * The API base URL for a client created without one, chosen by the page it
 * runs on: on a local page its `apiBaseUrl` query parameter when that points
 * to a local host too, else the local default; on any other page the remote
 * default; without a page the local default.
 * @param {string | URL | null | undefined} pageUrl
 */
export function resolveApiBaseUrl(pageUrl) {
  const page = pageUrl == null ? null : parseUrl(String(pageUrl));
  if (!page) return DEFAULT_LOCAL_API_BASE_URL;
  if (!LOCAL_PAGE_HOSTS.has(bareHostname(page))) return DEFAULT_REMOTE_API_BASE_URL;
  const given = withoutTrailingSlashes(trimmed(page.searchParams.get('apiBaseUrl')));
  const api = given ? parseUrl(given) : null;
  const usable = api && (api.protocol === 'http:' || api.protocol === 'https:') && LOCAL_PAGE_HOSTS.has(bareHostname(api));
  return usable ? given : DEFAULT_LOCAL_API_BASE_URL;
}

function creationError(message, code) {
  return Object.assign(new Error(message), { code });
}

/** The base URL as the client uses it; throws for an empty or insecure one. */
function normaliseBaseUrl(value) {
  const base = withoutTrailingSlashes(trimmed(value));
  if (!base) throw creationError(NOT_CONFIGURED, 'API_BASE_URL_NOT_CONFIGURED');
  const u = parseUrl(base);
  const secure = u && (u.protocol === 'https:' || (u.protocol === 'http:' && isLoopbackHostname(bareHostname(u))));
  if (!secure) throw creationError(INSECURE, 'API_BASE_URL_INSECURE');
  return base;
}

/**
 * The error a failed call is thrown as.
 * @returns {Error & { code: string | number, details: object, status: number | null, method: string }}
 */
export function createRpcError({ message, code, details, status, method }) {
  return Object.assign(new Error(message), {
    code: code ?? 'RPC_ERROR',
    details: isObject(details) ? details : {},
    status: Number.isInteger(status) ? status : null,
    method: text(method),
  });
}

/** JSON data with every occurrence of `secret` in its texts replaced. */
function redact(value, secret) {
  if (!secret) return value;
  if (typeof value === 'string') return value.split(secret).join(REDACTED);
  if (Array.isArray(value)) return value.map((v) => redact(v, secret));
  if (isObject(value)) return Object.fromEntries(Object.entries(value).map(([k, v]) => [redact(k, secret), redact(v, secret)]));
  return value;
}

// Parse failures quote parts of the body in their message (V8 and
// JavaScriptCore both do), and a body may carry tokens: the quotes go.
function withoutQuotedBody(message) {
  const m = text(message);
  const first = m.indexOf('"');
  if (first < 0) return m;
  const last = m.lastIndexOf('"');
  return `${m.slice(0, first)}"…"${last > first ? m.slice(last + 1) : ''}`;
}

const firstCode = (...values) => values.find((v) => (typeof v === 'string' && v !== '') || Number.isFinite(v));

/** The bearer token of the "authorization" header, or empty text. */
function bearerOf(headers) {
  const entry = Object.entries(headers).find(([k]) => k.toLowerCase() === 'authorization');
  return entry ? trimmed(entry[1]).replace(/^Bearer\s+/i, '') : '';
}

/**
 * The account API client.
 * @param {{ baseUrl?: string, pageUrl?: string | URL }} [options]
 *   `baseUrl`: used when given (null or missing: chosen by `resolveApiBaseUrl`
 *   from `pageUrl`, by default the current page's address).
 */
export function createAccountApiClient(options) {
  const opts = options ?? {};
  const given = opts.baseUrl;
  const pageUrl = Object.hasOwn(opts, 'pageUrl') ? opts.pageUrl : globalThis.location?.href;
  const baseUrl = normaliseBaseUrl(given == null ? resolveApiBaseUrl(pageUrl) : given);
  const rpcUrl = baseUrl.endsWith('/rpc') ? baseUrl : `${baseUrl}/rpc`;
  let lastId = 0;

  async function rpcCall({ method, params, headers } = {}) {
    lastId += 1;
    const name = text(method);
    const own = isObject(headers) ? headers : {};
    const secret = bearerOf(own);
    const fail = (fields) => createRpcError({ ...fields, message: redact(fields.message, secret), details: redact(fields.details, secret), method: name });
    const response = await fetch(rpcUrl, {
      method: 'POST',
      headers: { 'content-type': 'application/json', ...own },
      body: JSON.stringify({ jsonrpc: '2.0', id: lastId, method, params: params ?? {} }),
      redirect: 'error',
    });
    const { status } = response;
    const bodyText = await response.text();
    let body;
    try {
      body = JSON.parse(bodyText);
    } catch (cause) {
      throw fail({ message: 'Server returned an invalid JSON response.', code: 'RPC_INVALID_JSON', status, details: { cause: withoutQuotedBody(cause?.message) } });
    }
    if (isObject(body) && body.error != null) {
      const error = isObject(body.error) ? body.error : {};
      const data = isObject(error.data) ? error.data : {};
      throw fail({
        message: trimmed(error.message) ? error.message : 'RPC method failed.',
        code: firstCode(data.code, error.code) ?? 'RPC_METHOD_ERROR',
        details: data.details,
        status,
      });
    }
    if (!isObject(body) || !Object.hasOwn(body, 'result')) {
      throw fail({ message: 'RPC response is missing result.', code: 'RPC_NO_RESULT', status });
    }
    return body.result;
  }

  /** A call acting for the signed-in user; no header for an empty token. */
  function signedInCall(method, authToken, params) {
    const token = trimmed(authToken);
    return rpcCall({ method, params, headers: token ? { authorization: `Bearer ${token}` } : {} });
  }

  return {
    getBaseUrl: () => baseUrl,
    getRpcUrl: () => rpcUrl,
    rpcCall,
    async requestAuthOtp({ email } = {}) {
      await rpcCall({ method: 'user.requestAuthOtp', params: { email } });
    },
    authenticate: ({ email, otp } = {}) => rpcCall({ method: 'user.authenticate', params: { email, otp } }),
    register: ({ email, registerCode } = {}) => rpcCall({ method: 'user.register', params: { email, registerCode } }),
    reissueRegisterToken: ({ email, registerCode } = {}) => rpcCall({ method: 'user.reissueToken', params: { email, registerCode } }),
    getProfile: ({ authToken } = {}) => signedInCall('user.getProfile', authToken, {}),
    createProject({ authToken, name, description } = {}) {
      const desc = trimmed(description);
      return signedInCall('project.createProject', authToken, { name, ...(desc ? { description: desc } : {}) });
    },
    addMembers({ authToken, projectId, memberEmails, role } = {}) {
      const roleText = trimmed(role);
      const emails = Array.isArray(memberEmails) ? memberEmails : [];
      return signedInCall('project.addMembers', authToken, { projectId, memberEmails: emails, ...(roleText ? { role: roleText } : {}) });
    },
  };
}
