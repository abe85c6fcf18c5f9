// A diagnostic: does this engine show a speaker sprite beside ADV dialogue?
// Runs a separate engine on a one-line probe story and looks for the sprite
// in its presentation and its render state.
import { createEngine } from '../../engine/index.js';

const probeProjectData = () => ({
  screen: { width: 100, height: 100 },
  resources: {
    images: { probeImage: { fileId: 'probe-image', width: 10, height: 10 } },
    transforms: { probeTransform: { x: 1, y: 2 } },
    layouts: { probeLayout: { elements: [] } },
  },
  story: {
    initialSceneId: 'probeScene',
    scenes: {
      probeScene: {
        initialSectionId: 'probeSection',
        sections: {
          probeSection: {
            lines: [{
              id: 'probeLine',
              actions: {
                dialogue: {
                  mode: 'adv',
                  ui: { resourceId: 'probeLayout' },
                  content: [{ text: 'Probe' }],
                  character: { sprite: { transformId: 'probeTransform', items: [{ id: 'base', resourceId: 'probeImage' }] } },
                },
              },
            }],
          },
        },
      },
    },
  },
});

function findElement(elements, id) {
  for (const element of Array.isArray(elements) ? elements : []) {
    if (element?.id === id) return element;
    const inner = findElement(element?.children, id);
    if (inner) return inner;
  }
  return undefined;
}

/** @returns {{presentationSpritePresent: boolean, renderElementFound: boolean, error?: string}} */
export function dialogueSpriteProbe() {
  try {
    const engine = createEngine({ handlePendingEffects: () => {} });
    engine.init({ initialState: { projectData: probeProjectData() } });
    const sprite = engine.selectPresentationState()?.dialogue?.character?.sprite;
    return {
      presentationSpritePresent: Array.isArray(sprite?.items) && sprite.items.length > 0,
      renderElementFound: findElement(engine.selectRenderState()?.elements, 'dialogue-character-sprite') !== undefined,
    };
  } catch (error) {
    return { presentationSpritePresent: false, renderElementFound: false, error: error?.message ?? String(error) };
  }
}
