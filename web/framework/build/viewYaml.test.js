import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, writeFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import * as esbuild from 'esbuild';
import { readViewYaml, compileView, viewModuleFromYaml } from './viewYaml.js';
import { viewYamlPlugin } from '../../../scripts/esbuild-view-plugin.mjs';

const yamlView = `
template:
  - div#root.panel:
      - h2: "\${title}"
      - $for item, i in items:
          - qmw-row#row\${i} :item=\${item} label="\${item.name}":
              - $if item.done:
                  span.done: "done"
                $else:
                  span: "open"
      - "button#save ?disabled=\${busy}": Save
refs:
  row*:
    eventListeners:
      click:
        handler: handleRowClick
        payload:
          index: "\${_event.detail}"
styles:
  ":host":
    display: block
`;

const jsonView = {
  template: [
    { 'div#root.panel': [
      { h2: '${title}' },
      { '$for item, i in items:': [
        { 'qmw-row#row${i} :item=${item} label="${item.name}"': [
          { '$if item.done': { 'span.done': 'done' }, '$else': { span: 'open' } },
        ] },
      ] },
      { 'button#save ?disabled=${busy}': 'Save' },
    ] },
  ],
  refs: { 'row*': { eventListeners: { click: { handler: 'handleRowClick', payload: { index: '${_event.detail}' } } } } },
  styles: { ':host': { display: 'block' } },
};

test('a YAML view and its JSON twin give the same view', () => {
  const fromYaml = compileView(readViewYaml(yamlView, 'x.view.yaml'));
  const fromJson = compileView(JSON.parse(JSON.stringify(jsonView)));
  assert.deepStrictEqual(fromYaml, fromJson);
  assert.equal(fromYaml.template.type, 9);
});

// [name, YAML text, pattern the message must match]
const traps = [
  ['a leading "!" is a tag', 'template:\n  - span: !important\n', /x\.view\.yaml:2:11: Unresolved tag: !important .*quote it/],
  ['" #" cuts the text', 'template:\n  - span: Track #1\n', /x\.view\.yaml:2:17: " #" starts a YAML comment here/],
  ['": " inside a key', 'template:\n  - a title=x: y: text\n', /x\.view\.yaml:2:\d+: Nested mappings are not allowed in compact mappings.*quote the whole key/],
  ['a repeated key', 'template:\n  - div:\n      a: 1\n      a: 2\n', /x\.view\.yaml:4:7: Map keys must be unique/],
  ['not a mapping', '- div: x\n', /a view must be a mapping/],
  ['no template', 'refs: {}\n', /a view must have a "template" key/],
  ['a template error', 'template:\n  - $for x of xs: 1\n', /x\.view\.yaml: Parse Error: Invalid loop syntax - missing 'in' keyword/],
];

test('YAML traps fail the build with a clear message', async (t) => {
  for (const [name, text, pattern] of traps) {
    await t.test(name, () => assert.throws(() => viewModuleFromYaml(text, 'x.view.yaml'), pattern));
  }
  // Comments on lines of their own and "#" inside quotes or block text are fine.
  const ok = 'template:\n  # heading\n  - span: "Track #1"\n  - p: |\n      line #2\n';
  const view = compileView(readViewYaml(ok));
  assert.equal(view.template.items.length, 2);
});

test('esbuild imports *.view.yaml as a converted view and reports errors', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'view-plugin-'));
  try {
    await writeFile(path.join(dir, 'a.view.yaml'), yamlView);
    await writeFile(path.join(dir, 'main.js'), "import view from './a.view.yaml';\nexport default view;\n");
    const out = await esbuild.build({ entryPoints: [path.join(dir, 'main.js')], bundle: true, write: false, format: 'esm', plugins: [viewYamlPlugin()], logLevel: 'silent' });
    const code = out.outputFiles[0].text;
    const mod = await import(`data:text/javascript,${encodeURIComponent(code)}`);
    assert.deepStrictEqual(mod.default, compileView(JSON.parse(JSON.stringify(jsonView))));

    await writeFile(path.join(dir, 'a.view.yaml'), 'template:\n  - span: !x\n');
    await assert.rejects(
      esbuild.build({ entryPoints: [path.join(dir, 'main.js')], bundle: true, write: false, plugins: [viewYamlPlugin()], logLevel: 'silent' }),
      (e) => e.errors.some((x) => /Unresolved tag: !x/.test(x.text)),
    );
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});
