// Character sprite commands: the image records and folders in a character's
// `sprites`, through the shared tree core. Sprite tags live in the
// character's own scope "characterSprites:<id>".

import { CHARACTER_SPRITES_SCOPE_PREFIX } from '../document.js';
import { preconditionError } from '../validation.js';
import { itemFromData, mergeItemUpdate } from './itemUpdates.js';
import { isCharacter, validateFileReferences, validateTagReferences } from './references.js';
import { UPDATE_FIELDS, createDataCheck, updateDataCheck } from './resourceData.js';
import { createTreeCrudCommands, ownItem } from './treeCrud.js';

function spriteReferences({ state, payload, current }) {
  const type = current ? current.type : payload.data.type;
  if (type === 'folder') return undefined;
  const details = { characterId: payload.characterId, spriteId: payload.spriteId };
  return validateFileReferences({ state, data: payload.data, fields: ['fileId', 'thumbnailFileId'], details })
    ?? validateTagReferences({
      state, tagIds: payload.data.tagIds, scopeKey: `${CHARACTER_SPRITES_SCOPE_PREFIX}${payload.characterId}`, path: 'payload.data.tagIds', details,
    });
}

export const SPRITE_COMMANDS = (() => {
  const [create, update, remove, move] = createTreeCrudCommands({
    typePrefix: 'character.sprite',
    idField: 'spriteId',
    idsField: 'spriteIds',
    label: 'sprite item',
    moveWord: 'character sprite',
    owner: {
      field: 'characterId',
      check: (state, payload) => (isCharacter(state, payload.characterId) ? undefined : preconditionError('payload.characterId must reference an existing character')),
    },
    locate: (state, payload) => ownItem(state.characters, payload.characterId)?.sprites,
    isParent: (item) => item.type === 'folder',
    parentMessages: { missing: 'payload.parentId must reference a folder sprite item', notParent: 'payload.parentId must reference a folder sprite item' },
    deleteDetails: (spriteId) => ({ spriteId }),
    validateCreateData: createDataCheck('sprite'),
    validateUpdateData: updateDataCheck(UPDATE_FIELDS.image),
    validateCreateState: spriteReferences,
    validateUpdateState: spriteReferences,
    createItem: ({ payload }) => itemFromData(payload.spriteId, payload.data),
    updateItem: ({ payload, current }) => mergeItemUpdate(current, payload.data),
    folderUpdateMessage: 'folder sprite items cannot update image fields',
  });
  return [create, update, move, remove];
})();
