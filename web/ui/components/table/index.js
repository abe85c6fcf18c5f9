// tsln-table: columns and rows of plain data, cells read at dotted paths.
// Header clicks cycle a sort state that is reported, not applied: the owner
// orders the rows.
import view from './table.view.yaml';
import { nextSort, cellText } from './cells.js';

export const schema = {
  componentName: 'tsln-table',
  propsSchema: { type: 'object', properties: { data: { type: 'object' }, responsive: { type: ['boolean', 'string'] } } },
};
export { view };

const listOf = (v) => (Array.isArray(v) ? v : []);
const dataOf = (props) => (props.data && typeof props.data === 'object' ? props.data : {});
const columnsOf = (props) => listOf(dataOf(props).columns).map((c) => (c && typeof c === 'object' ? c : {}));

export const createInitialState = () => ({ sortColumn: null, sortDirection: null });

export function selectViewData({ state, props }) {
  const columns = columnsOf(props);
  const rows = listOf(dataOf(props).rows);
  return {
    columns: columns.map((c, index) => ({
      index, label: c.label === undefined || c.label === null ? '' : String(c.label),
      sort: state.sortColumn !== null && state.sortColumn === c.key ? state.sortDirection : '',
    })),
    hasRows: rows.length > 0,
    rows: rows.map((row, index) => ({ index, cells: columns.map((c) => cellText(row, c.key)) })),
  };
}

export const store = Object.freeze({
  createInitialState,
  selectViewData,
  setSort: ({ state }, { sortColumn, sortDirection }) => {
    state.sortColumn = sortColumn;
    state.sortDirection = sortDirection;
  },
});

function handleHeaderClick(deps, { _event }) {
  const column = columnsOf(deps.props)[Number(_event.currentTarget?.dataset?.index)];
  if (!column) return;
  const next = nextSort(deps.store.getState(), column.key);
  deps.store.setSort(next);
  deps.render();
  deps.dispatchEvent(new CustomEvent('header-click', {
    detail: {
      column: column.key,
      direction: next.sortDirection,
      sortInfo: next.sortColumn === null ? null : { column: next.sortColumn, direction: next.sortDirection },
    },
  }));
}

function handleRowClick(deps, { _event }) {
  const rowIndex = Number(_event.currentTarget?.dataset?.index);
  const rowData = listOf(dataOf(deps.props).rows)[rowIndex];
  deps.dispatchEvent(new CustomEvent('row-click', { detail: { rowIndex, rowData } }));
}

export const handlers = Object.freeze({ handleHeaderClick, handleRowClick });
