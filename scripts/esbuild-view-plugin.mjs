// esbuild plugin: `import view from './x.view.yaml'` gives the converted view.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { viewModuleFromYaml } from '../web/framework/build/viewYaml.js';

export function viewYamlPlugin() {
  return {
    name: 'view-yaml',
    setup(build) {
      build.onLoad({ filter: /\.view\.yaml$/ }, async (args) => {
        const text = await readFile(args.path, 'utf8');
        const file = path.relative(process.cwd(), args.path);
        try {
          return { contents: viewModuleFromYaml(text, file), loader: 'js', resolveDir: path.dirname(args.path) };
        } catch (e) {
          return { errors: [{ text: e.message }] };
        }
      });
    },
  };
}
