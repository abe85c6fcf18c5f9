// qmw-command-line-actions: the list from which the author picks a kind to
// add; qmw-command-line-system-actions: the same list with the one fixed
// "Transition" entry. Neither keeps state; a click emits `actionClicked`.
import { buildActionChooserItems, SYSTEM_TRANSITION_CHOOSER_ENTRY } from '../../catalogue.js';
import { parseTemplate } from '../../../framework/mortise/parse.js';

const rowsView = (rows) => rows.map((row, index) => ({ ...row, index: String(index), isSection: row.type === 'section' }));

const view = {
  template: [
    {
      'div.chooser': [
        { 'div.heading': 'Actions' },
        {
          'div.list': [
            {
              '$for row in rows': [
                {
                  '$if row.isSection': [{ 'div.section': '${row.label}' }],
                  $else: [
                    {
                      'div#actionRow${row.index}.item data-action-id="${row.id}" data-testid="chooser-item"': [
                        { 'tsln-svg svg="${row.icon}" wh="24" c="fg"': '' },
                        { 'span.label': '${row.label}' },
                      ],
                    },
                  ],
                },
              ],
            },
          ],
        },
      ],
    },
  ],
  refs: { 'actionRow*': { eventListeners: { click: { handler: 'handleItemClick' } } } },
  styles: {
    '.chooser': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-md)', height: '100%', 'min-height': '0' },
    '.heading': { color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
    '.list': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)', overflow: 'auto' },
    '.section': { color: 'var(--muted-foreground)', 'font-size': 'var(--xs-font-size)', padding: 'var(--spacing-sm) 0 0' },
    '.item': {
      display: 'flex', 'align-items': 'center', gap: 'var(--spacing-md)', height: '36px', padding: '0 var(--spacing-md)', cursor: 'pointer',
      'border-radius': 'var(--border-radius-md)', background: 'var(--muted)', color: 'var(--foreground)', 'font-size': 'var(--sm-font-size)',
    },
    '.item:hover': { background: 'var(--accent)' },
  },
};
view.template = parseTemplate(view.template);

function clickHandler(rowsOf) {
  return (deps, { _event }) => {
    const id = _event.currentTarget?.dataset?.actionId;
    const item = rowsOf(deps.props).find((row) => row.type === 'item' && row.id === id);
    if (item) deps.dispatchEvent(new CustomEvent('actionClicked', { detail: { item } }));
  };
}

const chooserRows = (props) => buildActionChooserItems({ actionsType: props.actionsType, hiddenModes: props.hiddenModes, allowedModes: props.allowedModes });

export const chooser = {
  schema: {
    componentName: 'qmw-command-line-actions',
    propsSchema: { type: 'object', properties: { actionsType: { type: 'string' }, hiddenModes: { type: 'array' }, allowedModes: { type: 'array' } } },
  },
  view,
  store: Object.freeze({
    selectItems: ({ props }) => chooserRows(props),
    selectViewData: ({ props }) => ({ rows: rowsView(chooserRows(props)) }),
  }),
  handlers: Object.freeze({
    handleBeforeMount(deps) {
      if (deps.props.actionsType === undefined || deps.props.actionsType === null || deps.props.actionsType === '') {
        console.warn('[commandLineActions] Missing actionsType prop. Falling back to presentation actions.');
      }
    },
    handleItemClick: clickHandler(chooserRows),
    handleOnUpdate(deps) {
      deps.render();
    },
  }),
};

const transitionRows = () => [{ ...SYSTEM_TRANSITION_CHOOSER_ENTRY, type: 'item' }];

export const systemChooser = {
  schema: { componentName: 'qmw-command-line-system-actions', propsSchema: { type: 'object', properties: {} } },
  view,
  store: Object.freeze({
    selectItems: () => transitionRows(),
    selectViewData: () => ({ rows: rowsView(transitionRows()) }),
  }),
  handlers: Object.freeze({ handleItemClick: clickHandler(transitionRows) }),
};
