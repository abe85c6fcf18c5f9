// The sticky header row of a group: the collapse toggle with the folder's
// full label and, when the view allows it, the group's upload or add button.
import { emit, eventOf, indexOfTarget } from './emit.js';

export const groupHeaderTemplate = [
  {
    'div#grpHeader${group.index}.groupHeader.${group.headerClass} data-index="${group.index}" data-group-id="${group.id}" data-collapsed="${group.collapsed}" data-testid="group-header"': [
      {
        'div.groupToggle': [
          { 'tsln-svg svg="${group.arrowIcon}" wh="16"': '' },
          { 'tsln-svg svg="folder" wh="16"': '' },
          { 'span.groupLabel data-testid="group-label"': '${group.fullLabel}' },
        ],
      },
      {
        '$if group.showAction': [{
          'button#grpAction${group.index}.groupAction type="button" data-index="${group.index}" data-testid="group-action"': [
            { 'tsln-svg svg="${group.actionIcon}" wh="14"': '' },
            { span: '${group.actionText}' },
          ],
        }],
      },
    ],
  },
];

export const groupHeaderRefs = {
  'grpHeader*': { eventListeners: { click: { handler: 'handleGroupHeaderClick' } } },
  'grpAction*': { eventListeners: { click: { handler: 'handleGroupActionClick', stopPropagation: true } } },
};

export const groupHeaderStyles = {
  '.groupHeader': {
    position: 'sticky', top: '0', 'z-index': '1', display: 'flex', 'align-items': 'center', 'justify-content': 'space-between', gap: 'var(--spacing-sm)',
    height: '36px', padding: '0 var(--spacing-md)', cursor: 'pointer', 'user-select': 'none', color: 'var(--foreground)', 'font-size': 'var(--sm-font-size)',
  },
  '.groupHeader.plain': { background: 'var(--background)' },
  '.groupHeader.selected': { background: 'var(--muted)' },
  '.groupToggle': { display: 'flex', 'align-items': 'center', gap: 'var(--spacing-sm)', 'min-width': '0' },
  '.groupLabel': { 'white-space': 'nowrap', overflow: 'hidden', 'text-overflow': 'ellipsis' },
  '.groupAction': {
    display: 'flex', 'align-items': 'center', gap: '4px', border: 'none', background: 'transparent', color: 'var(--muted-foreground)', cursor: 'pointer',
    'font-size': 'var(--xs-font-size)', padding: '4px 8px', 'border-radius': 'var(--border-radius-md)',
  },
  '.groupAction:hover': { background: 'var(--accent)', color: 'var(--foreground)' },
};

export const collapseInitialState = () => ({ collapsedIds: [] });

export const collapseActions = {
  setCollapsed({ state }, { groupId, collapsed }) {
    const has = state.collapsedIds.includes(groupId);
    if (collapsed && !has) state.collapsedIds.push(groupId);
    if (!collapsed && has) state.collapsedIds = state.collapsedIds.filter((id) => id !== groupId);
  },
};

/** The header part of one group's view data. */
export function groupHeaderViewData({ group, index, collapsed, selectedFolderId, action }) {
  return {
    index: String(index),
    id: typeof group?.id === 'string' ? group.id : '',
    fullLabel: typeof group?.fullLabel === 'string' ? group.fullLabel : String(group?.fullLabel ?? group?.name ?? ''),
    collapsed: String(collapsed),
    arrowIcon: collapsed ? 'folderArrowRight' : 'folderArrowDown',
    headerClass: group?.id === selectedFolderId && selectedFolderId !== undefined ? 'selected' : 'plain',
    showAction: Boolean(action),
    actionIcon: action?.icon ?? '',
    actionText: action?.text ?? '',
  };
}

const groupsOf = (deps) => (Array.isArray(deps.props.groups) ? deps.props.groups : []);

/** The group a listener's `data-index` names, or undefined. */
export const groupOfTarget = (deps, payload) => groupsOf(deps)[indexOfTarget(payload)];

/**
 * @param {{ emitCollapse: boolean, onAction: (deps: any, group: any, event: Event) => void }} o
 *   `emitCollapse`: report `group-collapse-change`; `onAction`: the group button's effect
 */
export function createGroupHeaderHandlers({ emitCollapse, onAction }) {
  return {
    handleGroupHeaderClick(deps, payload) {
      const group = groupOfTarget(deps, payload);
      if (typeof group?.id !== 'string') return;
      const collapsed = !deps.store.getState().collapsedIds.includes(group.id);
      deps.store.setCollapsed({ groupId: group.id, collapsed });
      deps.render();
      if (emitCollapse) emit(deps, 'group-collapse-change', { groupId: group.id, collapsed });
    },
    handleGroupActionClick(deps, payload) {
      const group = groupOfTarget(deps, payload);
      if (typeof group?.id === 'string') onAction(deps, group, eventOf(payload));
    },
  };
}
