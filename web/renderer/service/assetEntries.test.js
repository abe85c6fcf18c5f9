import { test } from 'node:test';
import assert from 'node:assert/strict';
import { assetKindOf, decodeDataUrl, rewriteAssetUrl } from './assetEntries.js';
import { toHostFileUrl } from '../../host/hostCommands.js';

const ORIGIN = 'http://127.0.0.1:40123';
const PATH = '/home/ann/My Tale #1/files/bild ä?&x=1.png';
const encoded = encodeURIComponent(PATH);

test('asset-protocol URLs of images and videos become media URLs; everything else is kept', () => {
  const scheme = toHostFileUrl(PATH, 'asset', { transport: 'ipc' });
  const http = `http://asset.localhost/${encoded}`;
  const cases = [
    // [url, type, origin, expected]
    [scheme, 'image/png', ORIGIN, `${ORIGIN}/pixi-asset.png?path=${encoded}`],
    [scheme, 'image/jpeg', ORIGIN, `${ORIGIN}/pixi-asset.jpg?path=${encoded}`],
    [scheme, 'image/webp', ORIGIN, `${ORIGIN}/pixi-asset.webp?path=${encoded}`],
    [http, 'video/mp4', ORIGIN, `${ORIGIN}/pixi-asset.mp4?path=${encoded}`],
    // without an origin each form goes to its own "project-file" twin
    [scheme, 'image/png', null, `project-file://localhost/pixi-asset.png?path=${encoded}`],
    [http, 'image/png', '', `http://project-file.localhost/pixi-asset.png?path=${encoded}`],
    // kept: other types, other URLs, undecodable paths
    [scheme, 'image/gif', ORIGIN, scheme],
    [scheme, undefined, ORIGIN, scheme],
    [scheme, 'audio/mpeg', ORIGIN, scheme],
    ['asset://localhost/%E0%A4%A', 'image/png', ORIGIN, 'asset://localhost/%E0%A4%A'],
    ['https://example.com/a.png', 'image/png', ORIGIN, 'https://example.com/a.png'],
    ['asset://elsewhere/%2Fa.png', 'image/png', ORIGIN, 'asset://elsewhere/%2Fa.png'],
    ['/__quillmere/asset?path=%2Fa.png&token=t', 'image/png', ORIGIN, '/__quillmere/asset?path=%2Fa.png&token=t'],
    ['data:image/png;base64,AAAA', 'image/png', ORIGIN, 'data:image/png;base64,AAAA'],
    // a drive letter loses the slash in front of it
    [`asset://localhost/${encodeURIComponent('/C:/Users/Ann/pic.png')}`, 'image/png', ORIGIN, `${ORIGIN}/pixi-asset.png?path=${encodeURIComponent('C:/Users/Ann/pic.png')}`],
    ['asset://localhost/C%3A%5CUsers%5Cpic.png', 'image/png', ORIGIN, `${ORIGIN}/pixi-asset.png?path=${encodeURIComponent('C:\\Users\\pic.png')}`],
  ];
  for (const [url, type, origin, expected] of cases) assert.equal(rewriteAssetUrl(url, type, origin), expected, `${url} ${type} ${origin}`);

  // The path stays one query value: no parameter, host or path segment can be added.
  const sneaky = rewriteAssetUrl(`asset://localhost/${encodeURIComponent('/a.png?path=/etc/passwd&x=@evil.com/#f')}`, 'image/png', ORIGIN);
  const parsed = new URL(sneaky);
  assert.equal(parsed.origin, ORIGIN);
  assert.equal(parsed.pathname, '/pixi-asset.png');
  assert.deepEqual([...parsed.searchParams.keys()], ['path']);
  assert.equal(parsed.searchParams.get('path'), '/a.png?path=/etc/passwd&x=@evil.com/#f');
  assert.equal(parsed.hash, '');
});

test('data URLs decode locally: base64, percent-encoded text as UTF-8, and clear failures', () => {
  const png = decodeDataUrl('data:image/png;base64,iVBORw0K');
  assert.equal(png.type, 'image/png');
  assert.deepEqual([...png.bytes], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a]);
  const text = decodeDataUrl('data:image/svg+xml;charset=utf-8,%3Csvg%3E%C3%A4 ü');
  assert.equal(text.type, 'image/svg+xml');
  assert.equal(new TextDecoder().decode(text.bytes), '<svg>ä ü');
  assert.equal(decodeDataUrl('data:,hi').type, undefined);
  assert.equal(decodeDataUrl('data:AUDIO/WAV;BASE64,UklGRg==').type, 'audio/wav');
  for (const [url, message] of [
    ['https://x/a.png', 'Asset URL is not a data URL'],
    ['data:image/png;base64', 'Asset data URL is invalid'],
    ['data:image/png;base64,!!!', 'Asset data URL is invalid'],
    ['data:text/plain,%E0%A4%A', 'Asset data URL is invalid'],
  ]) assert.throws(() => decodeDataUrl(url), { message }, url);
});

test('asset kinds by media type', () => {
  const cases = {
    audio: ['audio/mpeg', 'audio/x-mpeg', 'audio/mp3', 'audio/wav', 'audio/x-wav', 'audio/wave', 'audio/vnd.wave', 'audio/ogg', 'audio/x-ogg', 'application/ogg', 'audio/*', 'audio/flac'],
    font: ['font/ttf', 'font/woff2', 'application/font-woff', 'application/font-woff2', 'application/x-font-ttf', 'application/x-font-otf'],
    video: ['video/mp4'],
    texture: ['image/png', 'image/gif', 'video/webm', 'application/json', '', undefined, null, 42],
  };
  for (const [kind, types] of Object.entries(cases)) for (const type of types) assert.equal(assetKindOf(type), kind, String(type));
});
