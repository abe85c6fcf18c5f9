import { test } from 'node:test';
import assert from 'node:assert/strict';
import { resolveLayoutElementResources, formatDate, adjustTextRevealing, expandLoops } from './layoutPipeline.js';

const resources = {
  fonts: { f: { fileId: 'font.ttf' } },
  colors: { c: { hex: '#abc' }, s: { hex: '#102030' }, bad: { hex: 'red' } },
  textStyles: {
    half: { fontId: 'f', colorId: 'c', colorAlpha: 0.5 },
    plain: { fontId: 'f', colorId: 'c', strokeColorId: 's', strokeWidth: 2 },
    over: { fontId: 'f', colorId: 'c', colorAlpha: 1.5 },
    stroke: { fontId: 'f', colorId: 'c', strokeAlpha: 0.5 },
    badHex: { fontId: 'f', colorId: 'bad' },
  },
  images: { img: { fileId: 'img.png', width: 10, height: 20 } },
};
const resolve = (elements) => resolveLayoutElementResources(elements, { resources });

test('text styles resolve to renderer styles with alpha colours', () => {
  assert.equal(resolve([{ type: 'text', textStyleId: 'half' }])[0].textStyle.fill, 'rgba(170, 187, 204, 0.5)');
  assert.deepEqual(resolve([{ type: 'text', textStyleId: 'plain' }])[0].textStyle, {
    fontFamily: 'font.ttf', fontSize: 16, fontWeight: '400', fontStyle: 'normal', lineHeight: 1.2, fill: '#aabbcc', strokeColor: '#102030', strokeWidth: 2,
  });
  const failures = [
    [[{ textStyleId: 'over' }], 'colorAlpha for text style "over" must be a number between 0 and 1'],
    [[{ textStyleId: 'stroke' }], 'strokeAlpha for text style "stroke" requires strokeColorId'],
    [[{ textStyleId: 'badHex' }], 'Color "bad" for text style "badHex" must resolve to a hex color'],
    [[{ textStyleId: 'none' }], 'Text style "none" not found'],
    [[{ children: [{ textStyle: {} }] }], 'Inline textStyle is not allowed in layout elements at "root[0].children[0]". Use textStyleId instead'],
    [[{ type: 'rect', fill: '#fff' }], 'Inline fill is not allowed in rect layout elements at "root[0]". Use colorId instead'],
    [[{ type: 'sprite', src: 'x' }], 'Inline src is not allowed in sprite layout elements at "root[0]". Use imageId instead'],
    [[{ type: 'rect', colorId: 'missing' }], 'Color "missing" not found'],
  ];
  for (const [elements, message] of failures) assert.throws(() => resolve(elements), { message });
});

test('rect colours and sprite images', () => {
  assert.deepEqual(resolve([{ type: 'rect', colorId: 'c', hover: { colorId: 's', cursor: 'pointer' } }])[0], { type: 'rect', fill: '#aabbcc', hover: { fill: '#102030', cursor: 'pointer' } });
  assert.deepEqual(resolve([{ type: 'sprite', imageId: 'img', hoverImageId: 'nope' }])[0], { type: 'sprite', src: 'img.png', width: 10, height: 20, hover: { src: 'nope' } });
  assert.deepEqual(resolve([{ type: 'sprite', imageId: 'other' }])[0], { type: 'sprite', src: 'other' });
  assert.deepEqual(resolve([{ type: 'text', colorId: 'kept' }])[0], { type: 'text', colorId: 'kept' });
});

test('date formatting, reveal adjustment and dialogue loops', () => {
  const t = new Date(2024, 2, 5, 7, 9, 3).getTime();
  assert.equal(formatDate(t, 'DD/MM'), '05/03');
  assert.equal(formatDate(t, 'DD DD'), '05 DD');
  assert.equal(formatDate(t), '05/03/2024 - 07:09');
  assert.equal(formatDate(0), '');
  const tr = (speed) => ({ type: 'text-revealing', speed });
  assert.deepEqual(adjustTextRevealing([tr(30), tr(250)], { skipMode: true }).map((e) => e.speed), [100, 250]);
  assert.deepEqual(adjustTextRevealing([tr(30)], { isLineCompleted: true })[0].revealEffect, 'none');
  const looped = expandLoops([{ '$for item, i in list:': { id: '${item.id}-${i}' } }, { '$for x in missing:': { id: 'never' } }], { list: [{ id: 'a' }, { id: 'b' }] });
  assert.deepEqual(looped, [{ id: 'a-0' }, { id: 'b-1' }]);
});

test('text a loop substitutes stays as typed through the second template pass', async () => {
  const { renderLayoutTemplate } = await import('./layoutPipeline.js');
  const layout = { elements: [{ '$for segment in dialogue.content:': { type: 'text', content: '${segment.text}', label: 'say: ${segment.text}' } }] };
  const typed = ['${1+1} #{x}', '#{segment.text}', 'cost \\${x}', 'two \\\\${y} slashes', 'back\\slash', 'plain'];
  for (const text of typed) {
    const data = { dialogue: { content: [{ text }] }, x: 'X', y: 'Y' };
    const [element] = renderLayoutTemplate(expandLoops(structuredClone(layout), data), data).elements;
    assert.deepEqual([element.content, element.label], [text, `say: ${text}`], text);
  }
});
