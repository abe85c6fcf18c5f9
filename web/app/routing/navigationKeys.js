// The "g" shortcuts of project pages: "g" then one more key within 1500 ms
// opens a project page. Keys typed into editing elements (inside shadow roots
// too) never count.
import { NAVIGATION_SHORTCUTS, isProjectPath, ownValue } from './routes.js';

export const SHORTCUT_WINDOW_MS = 1500;
const EDITING_TAGS = new Set(['input', 'textarea', 'select', 'tsln-input', 'tsln-select', 'tsln-textarea']);

function isEditingNode(node) {
  if (!node || node.nodeType !== 1) return false;
  if (EDITING_TAGS.has(String(node.localName ?? node.tagName ?? '').toLowerCase())) return true;
  if (node.isContentEditable === true) return true;
  const attr = node.getAttribute?.('contenteditable');
  return attr !== null && attr !== undefined && attr.toLowerCase() !== 'false';
}

/** Whether the node is an editing element or sits inside one (across shadow roots). */
export function isInsideEditingElement(node) {
  for (let n = node; n; n = n.parentNode ?? n.host) {
    if (isEditingNode(n)) return true;
  }
  return false;
}

/**
 * Whether a key-down may drive navigation.
 * @param {KeyboardEvent} event
 * @param {{ path: string, isInputFocused?: () => boolean, activeElement?: Element | null }} context
 */
export function isNavigationKeyEvent(event, { path, isInputFocused, activeElement }) {
  if (!isProjectPath(path)) return false;
  if (event.defaultPrevented || event.ctrlKey || event.metaKey || event.altKey || event.repeat) return false;
  if (typeof isInputFocused === 'function' && isInputFocused()) return false;
  const composed = typeof event.composedPath === 'function' ? event.composedPath() : [];
  if (composed.some(isEditingNode)) return false;
  if (isInsideEditingElement(event.target) || isInsideEditingElement(activeElement)) return false;
  return true;
}

/**
 * The window key-down listener of the app page.
 * @param {{ appService: { getPath(): string, getPayload(): object, isInputFocused?(): boolean, navigate(path: string, payload?: object): any },
 *   document?: Document, now?: () => number }} options
 */
export function createNavigationKeyHandler({ appService, document = globalThis.document, now = () => Date.now() }) {
  let armedUntil = -Infinity;
  const consume = (event) => {
    event.preventDefault();
    event.stopPropagation();
  };
  return function handleNavigationKey(event) {
    const passes = isNavigationKeyEvent(event, {
      path: appService.getPath(),
      isInputFocused: () => appService.isInputFocused?.() === true,
      activeElement: document?.activeElement ?? null,
    });
    if (!passes) return;
    const key = String(event.key ?? '').toLowerCase();
    // Shift alone is the start of an upper-case key, not a key of its own.
    if (key === 'shift' || key === 'capslock') return;
    const armed = now() <= armedUntil;
    if (key === 'g') {
      consume(event);
      armedUntil = now() + SHORTCUT_WINDOW_MS;
      return;
    }
    if (!armed) return;
    armedUntil = -Infinity;
    const path = ownValue(NAVIGATION_SHORTCUTS, key);
    if (!path) return;
    consume(event);
    const payload = appService.getPayload() ?? {};
    if (Object.keys(payload).length > 0) appService.navigate(path, payload);
    else appService.navigate(path);
  };
}
