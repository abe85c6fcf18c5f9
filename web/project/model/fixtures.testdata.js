// A small repository document shared by the derived-data tests.
const col = (items, tree) => ({ items, tree: tree ?? Object.keys(items).map((id) => ({ id, children: [] })) });
const lines = (rows) => col(Object.fromEntries(rows.map(([id, actions]) => [id, { id, actions }])), rows.map(([id]) => ({ id })));

export function smallDocument() {
  return {
    project: { resolution: { width: 1280, height: 720 } },
    story: { initialSceneId: 'intro' },
    tags: {},
    files: col({
      fbg: { id: 'fbg', mimeType: 'image/webp', size: 100, sha256: 'a' },
      fhero: { id: 'fhero', mimeType: 'image/png', size: 50, sha256: 'b' },
      fsprite: { id: 'fsprite', mimeType: 'image/avif', size: 60, sha256: 'c' },
      fmusic: { id: 'fmusic', mimeType: 'audio/ogg', size: 70, sha256: 'd' },
      ffont: { id: 'ffont', mimeType: 'font/woff2', size: 80, sha256: 'e' },
      fbutton: { id: 'fbutton', mimeType: 'image/png', size: 10, sha256: 'f' },
      funused: { id: 'funused', mimeType: 'image/png', size: 10, sha256: 'g' },
    }),
    scenes: col({
      folder: { id: 'folder', type: 'folder', name: 'Act 1' },
      intro: { id: 'intro', type: 'scene', name: 'Intro', sections: col({
        s1: { id: 's1', name: 'Start', lines: lines([
          ['l1', { background: { resourceId: 'bg', blur: { kernelSize: 8 } }, bgm: { resourceId: 'music' },
            dialogue: { gui: { resourceId: 'nvlbox' }, mode: 'adv', content: [{ text: 'HP: ' }, { mention: { id: 'hp' }, text: '@hp' }, { reference: { resourceId: 'my var' } }] } }],
          ['l2', { control: { resourceId: 'menu' }, choice: { items: [{ content: 'Go', events: { click: { actions: { sectionTransition: { sectionId: 's9' } } } } }] } }],
        ]) },
        s2: { id: 's2', name: '', lines: lines([['l3', { dialogue: { content: 'never reached' } }]]) },
      }) },
      later: { id: 'later', type: 'scene', name: 'Later', sections: col({ s9: { id: 's9', name: 'End', lines: lines([['l9', { visual: { items: [{ id: 'v', resourceId: 'hero' }] } }]]) } }) },
      lost: { id: 'lost', type: 'scene', name: 'Lost', sections: col({ s0: { id: 's0', name: 'Nowhere', lines: lines([['l0', { background: { resourceId: 'unusedImage' } }]]) } }) },
    }, [{ id: 'folder', children: [{ id: 'intro', children: [] }, { id: 'later', children: [] }] }, { id: 'lost', children: [] }]),
    images: col({
      bg: { id: 'bg', type: 'image', name: 'BG', fileId: 'fbg', thumbnailFileId: 'fhero', width: 1280, height: 720 },
      hero: { id: 'hero', type: 'image', name: 'Hero', fileId: 'fhero' },
      button: { id: 'button', type: 'image', name: 'Button', fileId: 'fbutton' },
      unusedImage: { id: 'unusedImage', type: 'image', name: 'Unused', fileId: 'funused' },
      imgFolder: { id: 'imgFolder', type: 'folder', name: 'F' },
    }, [{ id: 'imgFolder', children: [{ id: 'bg' }, { id: 'button' }] }, { id: 'hero' }, { id: 'unusedImage' }]),
    spritesheets: col({}), videos: col({}), animations: col({}), particles: col({}), transforms: col({ t: { id: 't', type: 'transform', name: 'T', x: 1, y: 2, scaleX: 1, scaleY: 1, anchorX: 0, anchorY: 0, rotation: 0 } }),
    sounds: col({ music: { id: 'music', type: 'sound', name: 'Music', fileId: 'fmusic' } }),
    characters: col({
      c1: { id: 'c1', type: 'character', name: '', sprites: col({ hero: { id: 'hero', type: 'image', name: 'Hero sprite', fileId: 'fsprite', width: 5 } }) },
      c2: { id: 'c2', type: 'character', name: 'Ann', sprites: col({}) },
    }),
    fonts: col({ font: { id: 'font', type: 'font', name: 'Font', fileId: 'ffont', fontFamily: 'Font' } }),
    colors: col({ white: { id: 'white', type: 'color', name: 'White', hex: '#ffffff' } }),
    textStyles: col({ body: { id: 'body', type: 'textStyle', name: 'Body', fontId: 'font', colorId: 'white', fontSize: 24, lineHeight: 1.2, fontWeight: '400' } }),
    variables: col({
      hp: { id: 'hp', type: 'variable', name: 'HP', variableType: 'number', scope: 'context', default: 0, value: 0 },
      'my var': { id: 'my var', type: 'variable', name: 'Mine', variableType: 'string', scope: 'device', default: '', value: '' },
    }),
    layouts: col({
      nvlbox: { id: 'nvlbox', type: 'layout', name: 'NVL', layoutType: 'dialogue-nvl', layoutSchemaVersion: 2, elements: col({ txt: { id: 'txt', type: 'text-revealing-ref-dialogue-content', name: 'T' } }) },
      spare: { id: 'spare', type: 'layout', name: 'Spare', layoutType: 'general', elements: col({}) },
    }),
    controls: col({
      menu: { id: 'menu', type: 'control', name: 'Menu', keyboard: { esc: { payload: { actions: { pushOverlay: { resourceId: 'spare' } } } } },
        elements: col({ b: { id: 'b', type: 'sprite', name: 'B', imageId: 'button' } }) },
    }),
  };
}
