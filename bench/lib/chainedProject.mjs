// Generated projects for the benchmarks: the default template with its scenes
// replaced by a chain, each scene's one section leading to the next scene.
import { projectTemplate } from '../../tests/js/lib/projectFixtures.js';

/**
 * The default template with a chain of `n` scenes ("Chain1", "Chain2", ...).
 * @param {number} n
 * @param {(i: number) => {x: number, y: number}} [positionOf] where scene i stands on the map
 * @param {number} [linesPerScene] dialogue lines before each scene's transition line
 */
export function chainedTemplate(n, positionOf = (i) => ({ x: 100 + i * 220, y: 100 }), linesPerScene = 0) {
  const repo = projectTemplate();
  const sceneId = (i) => `Chain${i + 1}`;
  const sectionId = (i) => `Sect${i + 1}`;
  const items = {};
  for (let i = 0; i < n; i += 1) {
    const lineId = `Line${i + 1}`;
    const actions = i + 1 < n ? { sectionTransition: { sceneId: sceneId(i + 1), sectionId: sectionId(i + 1) } } : {};
    const lineItems = {};
    const lineTree = [];
    for (let k = 1; k <= linesPerScene; k += 1) {
      const id = `Say${i + 1}x${k}`;
      lineItems[id] = { id, actions: { dialogue: { content: [{ text: `Scene ${i + 1}, line ${k}: the quick brown fox.` }] } } };
      lineTree.push({ id });
    }
    lineItems[lineId] = { id: lineId, actions };
    lineTree.push({ id: lineId });
    items[sceneId(i)] = {
      id: sceneId(i), type: 'scene', name: `Scene ${i + 1}`, position: positionOf(i),
      sections: {
        items: { [sectionId(i)]: { id: sectionId(i), name: 'Section 1', lines: { items: lineItems, tree: lineTree } } },
        tree: [{ id: sectionId(i), children: [] }],
      },
    };
  }
  repo.scenes = { items, tree: Array.from({ length: n }, (_, i) => ({ id: sceneId(i), children: [] })) };
  repo.story = { ...repo.story, initialSceneId: sceneId(0) };
  return repo;
}
