// qmw-keyframe-timeline: the tweens of one side of an animation as tracks on
// a shared time scale, with an optional ruler. Read-only on the animation
// cards; in the animation editor it reports pointer activity as events and
// never changes the tweens itself.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import {
  hoverTargetAt, indicatorOf, keyframeClickAction, propertyEntries, rulerHover, rulerTicks, timelineDuration, trackRows,
} from './timelineModel.js';
import { isPlainObject as isRecord } from '../../../values/values.js';

const n2 = (v) => (Math.round(v * 100) / 100).toString();

const template = parseTemplate([{
  'div.timeline data-testid="keyframe-timeline"': [{
    '$if showColumn': [{
      'div.column': [
        {
          '$if showRuler': [{
            'div.row': [
              { 'div.nameSpacer': '' },
              { 'div.initialSpacer': '' },
              {
                'div#ruler.ruler data-testid="timeline-ruler"': [
                  { '$for tick in ticks': [{ 'div.tick.${tick.cls} key="${tick.key}" data-time="${tick.time}" style="left: ${tick.left}%"': '' }] },
                  {
                    '$for tick in labelledTicks': [{ 'div.tickLabel.${tick.anchor} key="label-${tick.key}" data-testid="tick-label" style="left: ${tick.left}%"': '${tick.label}' }],
                  },
                  {
                    '$if indicator.show': [
                      { 'div.rulerLine data-testid="ruler-indicator" style="left: ${indicator.left}%"': '' },
                      { 'div.indicatorLabel.${indicator.anchor} data-testid="indicator-label" style="left: ${indicator.left}%"': '${indicator.label}' },
                    ],
                  },
                ],
              },
            ],
          }],
        },
        {
          '$if showTracks': [{
            '$for row in rows': [{
              'div.row data-testid="timeline-row"': [
                { 'div#propertyName${row.index}.propertyName data-property="${row.property}" data-testid="property-name"': '${row.property}' },
                { 'div#initialValue${row.index}.initialValue.${row.initialClass} data-property="${row.property}" data-interactive="${row.initialInteractive}" data-testid="initial-value"': '${row.initialValue}' },
                {
                  'div#track${row.index}.track data-property="${row.property}" data-mode="${row.mode}" data-testid="timeline-track" style="cursor: ${row.cursor}"': [
                    {
                      '$if row.isAuto': [
                        { 'div.autoBar data-testid="auto-bar" style="width: ${row.autoWidth}%"': '${row.autoLabel}' },
                        { 'div.filler style="width: ${row.fillerWidth}%"': '' },
                      ],
                      '$elif row.empty': [{ 'div.noKeyframes': 'No keyframes' }],
                      $else: [
                        {
                          '$for kf in row.keyframes': [{
                            'div#kf${row.index}x${kf.index}.keyframe data-property="${row.property}" data-index="${kf.index}" data-testid="keyframe" style="width: ${kf.width}%"': '${kf.value}',
                          }],
                        },
                        { 'div.filler style="width: ${row.fillerWidth}%"': '' },
                      ],
                    },
                    {
                      '$if row.hasHover': [
                        { 'div.zone data-testid="hover-zone" style="left: ${row.zoneLeft}px; width: ${row.zoneWidth}px"': '' },
                        {
                          '$if row.emptyHover': [{ 'div.chip.centred data-testid="add-chip"': '+' }],
                          $else: [
                            { 'div.insertLine style="left: ${row.indicatorLeft}px"': '' },
                            { 'div.chip data-testid="add-chip" style="left: ${row.chipLeft}px"': '+' },
                          ],
                        },
                      ],
                    },
                    { '$if indicator.show': [{ 'div.trackLine style="left: ${indicator.left}%"': '' }] },
                  ],
                },
              ],
            }],
          }],
        },
      ],
    }],
  }],
}]);

const refs = {
  ruler: { eventListeners: { mousemove: { handler: 'handleRulerMouseMove' }, mouseleave: { handler: 'handleRulerMouseLeave' } } },
  'track*': {
    eventListeners: { mousemove: { handler: 'handleTrackMouseMove' }, mouseleave: { handler: 'handleTrackMouseLeave' }, click: { handler: 'handleTrackClick' } },
  },
  'kf*': {
    eventListeners: {
      click: { handler: 'handleKeyframeClick', stopPropagation: true },
      contextmenu: { handler: 'handleKeyframeRightClick', preventDefault: true, stopPropagation: true },
    },
  },
  'propertyName*': { eventListeners: { click: { handler: 'handlePropertyNameClick' } } },
  'initialValue*': { eventListeners: { click: { handler: 'handleInitialValueClick' } } },
};

const styles = {
  '.timeline': { display: 'flex', 'flex-direction': 'column', width: '100%' },
  '.column': { display: 'flex', 'flex-direction': 'column', gap: '4px', width: '100%' },
  '.row': { display: 'flex', 'align-items': 'center', gap: '4px', width: '100%' },
  '.nameSpacer': { width: '72px', flex: 'none' },
  '.initialSpacer': { width: '24px', flex: 'none' },
  '.ruler': { position: 'relative', flex: '1 1 auto', height: '48px', 'min-width': '0' },
  '.tick': { position: 'absolute', background: 'var(--muted-foreground)', transform: 'translateX(-50%)' },
  '.tick.major': { width: '2px', height: '12px', top: '32px' },
  '.tick.minor': { width: '1px', height: '7px', top: '37px' },
  '.tickLabel': { position: 'absolute', top: '12px', 'font-size': 'var(--xs-font-size)', color: 'var(--muted-foreground)', 'white-space': 'nowrap' },
  '.tickLabel.center, .indicatorLabel.center': { transform: 'translateX(-50%)' },
  '.tickLabel.right, .indicatorLabel.right': { transform: 'translateX(-100%)' },
  '.rulerLine': { position: 'absolute', top: '10px', bottom: '0', width: '1px', background: 'var(--foreground)', opacity: '0.5', 'pointer-events': 'none' },
  '.indicatorLabel': { position: 'absolute', top: '-6px', 'font-size': 'var(--xs-font-size)', color: 'var(--foreground)', 'white-space': 'nowrap', 'pointer-events': 'none' },
  '.propertyName': { width: '72px', flex: 'none', 'font-size': 'var(--xs-font-size)', cursor: 'pointer', overflow: 'hidden', 'text-overflow': 'ellipsis', 'white-space': 'nowrap' },
  '.initialValue': {
    width: '24px', height: '24px', flex: 'none', display: 'flex', 'align-items': 'center', 'justify-content': 'flex-end', overflow: 'hidden',
    'font-size': 'var(--xs-font-size)', color: 'var(--muted-foreground)',
  },
  '.initialValue.interactive': { cursor: 'pointer' },
  '.track': {
    position: 'relative', display: 'flex', flex: '1 1 auto', 'min-width': '0', height: '24px', background: 'var(--muted)', 'border-radius': 'var(--border-radius-sm)',
    overflow: 'hidden',
  },
  '.keyframe, .autoBar': {
    display: 'flex', 'align-items': 'center', 'justify-content': 'center', 'box-sizing': 'border-box', height: '100%', overflow: 'hidden', 'white-space': 'nowrap',
    background: 'var(--accent)', color: 'var(--foreground)', 'font-size': 'var(--xs-font-size)', 'border-right': '1px solid var(--background)',
  },
  '.filler': { height: '100%' },
  '.noKeyframes': { display: 'flex', 'align-items': 'center', padding: '0 8px', 'font-size': 'var(--xs-font-size)', color: 'var(--muted-foreground)' },
  '.zone': { position: 'absolute', top: '0', bottom: '0', background: 'var(--primary)', opacity: '0.14', 'pointer-events': 'none' },
  '.insertLine': { position: 'absolute', top: '0', bottom: '0', width: '2px', background: 'var(--primary)', transform: 'translateX(-50%)', 'pointer-events': 'none' },
  '.chip': {
    position: 'absolute', top: '4px', width: '16px', height: '16px', display: 'flex', 'align-items': 'center', 'justify-content': 'center',
    'border-radius': '50%', background: 'var(--primary)', color: 'var(--primary-foreground)', 'font-size': '12px', transform: 'translateX(-50%)', 'pointer-events': 'none',
  },
  '.chip.centred': { left: '50%' },
  '.trackLine': { position: 'absolute', top: '0', bottom: '0', width: '1px', background: 'var(--foreground)', opacity: '0.5', 'pointer-events': 'none' },
};

const bool = { type: 'boolean' };
export const schema = {
  componentName: 'qmw-keyframe-timeline',
  propsSchema: {
    type: 'object',
    properties: {
      properties: { type: 'object' }, timelineDuration: { type: 'number' }, showRuler: bool, showTracks: bool, interactiveRuler: bool, indicatorVisible: bool,
      indicatorTimeMs: { type: 'number' }, side: { type: 'string' }, editable: { type: ['boolean', 'string'] }, showTotalDuration: bool,
      totalDuration: { type: 'number' }, selectedProperties: { type: 'array' }, defaultValues: { type: 'object' }, tracks: { type: 'array' },
    },
  },
  events: Object.fromEntries(['ruler-time-hover', 'ruler-time-leave', 'add-keyframe', 'auto-track-click', 'keyframe-click', 'keyframe-right-click', 'property-name-click', 'initial-value-click']
    .map((e) => [e, { type: 'object' }])),
};

export const view = { template, refs, styles };

const propertiesOf = (props) => (isRecord(props.properties) ? props.properties : {});
const durationOf = (props) => timelineDuration(propertiesOf(props), props.timelineDuration);
const isEditable = (props) => Boolean(props.editable) && props.editable !== 'false';
const ownSpec = (props, property) => (typeof property === 'string' && Object.hasOwn(propertiesOf(props), property) ? propertiesOf(props)[property] : undefined);

export const store = Object.freeze({
  createInitialState: () => ({ hoverTarget: undefined, hoverIndicatorLeftPercent: undefined }),
  setHoverTarget({ state }, { hoverTarget }) {
    state.hoverTarget = hoverTarget;
  },
  clearHoverTarget({ state }) {
    state.hoverTarget = undefined;
  },
  setHoverIndicator({ state }, { leftPercent }) {
    state.hoverIndicatorLeftPercent = leftPercent;
  },
  clearHoverIndicator({ state }) {
    state.hoverIndicatorLeftPercent = undefined;
  },
  selectHoverTarget: ({ state }) => state.hoverTarget,
  selectViewData({ state, props }) {
    const properties = propertiesOf(props);
    const D = durationOf(props);
    const hasProperties = propertyEntries(properties).length > 0;
    const showRuler = props.showRuler === true;
    const showTracks = props.showTracks !== false && hasProperties;
    const hover = props.interactiveRuler === true ? state.hoverIndicatorLeftPercent : undefined;
    const indicator = indicatorOf({ hoverLeftPercent: hover, indicatorVisible: props.indicatorVisible, indicatorTimeMs: props.indicatorTimeMs, duration: D });
    const ticks = showRuler ? rulerTicks(D) : [];
    const anchorOf = (left) => (left <= 0 ? 'left' : left >= 100 ? 'right' : 'center');
    return {
      showColumn: showRuler || showTracks,
      showRuler,
      showTracks,
      ticks: ticks.map((t) => ({ key: t.key, time: String(t.time), cls: t.major ? 'major' : 'minor', left: n2(t.leftPercent) })),
      labelledTicks: ticks.filter((t) => t.label !== '').map((t) => ({ key: t.key, label: t.label, left: n2(t.leftPercent), anchor: anchorOf(t.leftPercent) })),
      indicator: indicator ? { show: true, left: n2(indicator.leftPercent), label: indicator.label, anchor: indicator.anchor } : { show: false, left: '0', label: '', anchor: 'center' },
      rows: trackRows({ properties, duration: D, editable: isEditable(props), hoverTarget: state.hoverTarget }).map((row) => ({
        ...row,
        isAuto: row.mode === 'auto',
        initialClass: row.initialInteractive ? 'interactive' : 'plain',
        initialInteractive: String(row.initialInteractive),
        hasHover: Boolean(row.hoverTarget),
        emptyHover: row.hoverTarget?.mode === 'empty',
        zoneLeft: n2(row.hoverTarget?.zoneLeft ?? 0),
        zoneWidth: n2(row.hoverTarget?.zoneWidth ?? 0),
        indicatorLeft: n2(row.hoverTarget?.indicatorLeft ?? 0),
        chipLeft: n2(row.hoverTarget?.chipLeft ?? 0),
      })),
    };
  },
});

const eventOf = (payload) => payload?._event ?? payload;
const emit = (deps, type, detail) => deps.dispatchEvent(new CustomEvent(type, { detail, bubbles: true, composed: true }));
const point = (event) => ({ x: event?.clientX ?? 0, y: event?.clientY ?? 0 });
const sideOf = (props) => (typeof props.side === 'string' ? props.side : undefined);
const propertyOfTarget = (event, prefix) => {
  const el = event?.currentTarget;
  const fromData = el?.dataset?.property;
  if (typeof fromData === 'string' && fromData !== '') return fromData;
  const id = typeof el?.id === 'string' ? el.id : '';
  return prefix && id.startsWith(prefix) ? id.slice(prefix.length) : undefined;
};

function trackTarget(event, property) {
  const track = event.currentTarget;
  const box = track.getBoundingClientRect();
  const boxes = [...track.querySelectorAll('.keyframe')].map((k) => {
    const b = k.getBoundingClientRect();
    return { left: b.left - box.left, right: b.right - box.left };
  });
  return hoverTargetAt({ property, x: event.clientX - box.left, width: box.width, boxes });
}

const sameTarget = (a, b) => (a === b) || (a && b && ['property', 'mode', 'index', 'indicatorLeft', 'zoneLeft', 'zoneWidth'].every((k) => a[k] === b[k]));

export const handlers = Object.freeze({
  handleRulerMouseMove(deps, payload) {
    if (deps.props.interactiveRuler !== true) return;
    const event = eventOf(payload);
    const box = event.currentTarget?.getBoundingClientRect?.();
    const D = durationOf(deps.props);
    const hover = box ? rulerHover({ pointerX: event.clientX, left: box.left, width: box.width, duration: D }) : undefined;
    if (!hover) return;
    deps.store.setHoverIndicator({ leftPercent: hover.leftPercent });
    emit(deps, 'ruler-time-hover', { side: sideOf(deps.props), timeMs: hover.timeMs, leftPercent: hover.leftPercent });
    deps.render();
  },
  handleRulerMouseLeave(deps) {
    if (deps.props.interactiveRuler !== true) return;
    deps.store.clearHoverIndicator();
    emit(deps, 'ruler-time-leave', {});
    deps.render();
  },
  handleTrackMouseMove(deps, payload) {
    if (!isEditable(deps.props)) return;
    const event = eventOf(payload);
    const property = propertyOfTarget(event);
    const spec = ownSpec(deps.props, property);
    if (spec === undefined) return;
    const next = isRecord(spec?.auto) ? undefined : trackTarget(event, property);
    const state = deps.store.getState();
    if (sameTarget(state.hoverTarget, next) && state.hoverIndicatorLeftPercent === undefined) return;
    deps.store.setHoverTarget({ hoverTarget: next });
    deps.store.clearHoverIndicator();
    deps.render();
  },
  handleTrackMouseLeave(deps) {
    const state = deps.store.getState();
    if (state.hoverTarget === undefined && state.hoverIndicatorLeftPercent === undefined) return;
    deps.store.clearHoverTarget();
    deps.store.clearHoverIndicator();
    deps.render();
  },
  handleTrackClick(deps, payload) {
    if (!isEditable(deps.props)) return;
    const event = eventOf(payload);
    const property = propertyOfTarget(event);
    const spec = ownSpec(deps.props, property);
    if (spec === undefined) return;
    if (isRecord(spec?.auto)) {
      emit(deps, 'auto-track-click', { property, side: sideOf(deps.props), ...point(event) });
      return;
    }
    const target = deps.store.selectHoverTarget();
    if (target?.property === property) emit(deps, 'add-keyframe', { property, side: sideOf(deps.props), index: target.index, ...point(event) });
  },
  handleKeyframeClick(deps, payload) {
    if (!isEditable(deps.props)) return;
    const event = eventOf(payload);
    const property = propertyOfTarget(event);
    const spec = ownSpec(deps.props, property);
    const index = Number(event.currentTarget?.dataset?.index);
    if (spec === undefined || !Number.isInteger(index)) return;
    const count = Array.isArray(spec?.keyframes) ? spec.keyframes.length : 0;
    const action = keyframeClickAction(deps.store.selectHoverTarget(), property, index, count);
    if (action.kind === 'add') emit(deps, 'add-keyframe', { property, side: sideOf(deps.props), index: action.index, ...point(event) });
    else emit(deps, 'keyframe-click', { property, index: String(index), side: sideOf(deps.props), ...point(event) });
  },
  handleKeyframeRightClick(deps, payload) {
    const event = eventOf(payload);
    const property = propertyOfTarget(event);
    const index = event.currentTarget?.dataset?.index;
    if (ownSpec(deps.props, property) === undefined || typeof index !== 'string') return;
    emit(deps, 'keyframe-right-click', { property, index, side: sideOf(deps.props), ...point(event) });
  },
  handlePropertyNameClick(deps, payload) {
    const event = eventOf(payload);
    const property = propertyOfTarget(event, 'propertyName');
    if (ownSpec(deps.props, property) === undefined) return;
    emit(deps, 'property-name-click', { property, side: sideOf(deps.props), ...point(event) });
  },
  handleInitialValueClick(deps, payload) {
    const event = eventOf(payload);
    if (event.currentTarget?.dataset?.interactive !== 'true') return;
    const property = propertyOfTarget(event, 'initialValue');
    if (ownSpec(deps.props, property) === undefined) return;
    emit(deps, 'initial-value-click', { property, side: sideOf(deps.props), ...point(event) });
  },
});
