// The preview data the canvas evaluates a layout against: what the preview
// panel sent, with every group the layout templates may read filled in.
import { isPlainObject } from '../../project/model/plainValues.js';

const RUNTIME_DEFAULTS = Object.freeze({
  dialogueTextSpeed: 50, autoMode: false, skipMode: false, dialogueUIHidden: false, isLineCompleted: false, saveLoadPagination: 1,
  menuPage: '', menuEntryPoint: '', autoForwardDelay: 1000, skipUnseenText: false, skipTransitionsAndAnimations: false,
  soundVolume: 500, musicVolume: 500, muteAll: false,
});
const SAMPLE_HISTORY = Object.freeze([
  Object.freeze({ characterName: 'Alice', text: 'First history line' }),
  Object.freeze({ characterName: 'Bob', text: 'Second history line' }),
]);

const objectOr = (v) => (isPlainObject(v) ? v : {});
const isEmpty = (v) => v === undefined || v === null || (Array.isArray(v) && v.length === 0) || (isPlainObject(v) && Object.keys(v).length === 0);

function historyEntry(entry) {
  const e = objectOr(entry);
  const first = Array.isArray(e.content) ? e.content[0] : undefined;
  const text = typeof e.text === 'string' ? e.text : typeof first?.text === 'string' ? first.text : '';
  return { ...e, characterName: typeof e.characterName === 'string' ? e.characterName : '', text };
}

/** The preview data with defaults filled in; the input is not changed. */
export function normalizeLayoutPreviewData(previewData) {
  const data = { ...objectOr(previewData) };
  if (!(typeof data.backgroundImageId === 'string' && data.backgroundImageId !== '')) delete data.backgroundImageId;
  data.variables = objectOr(data.variables);
  data.runtime = { ...RUNTIME_DEFAULTS, ...objectOr(data.runtime) };
  const dialogue = { ...objectOr(data.dialogue) };
  if (typeof dialogue.characterId !== 'string') dialogue.characterId = '';
  const character = objectOr(dialogue.character);
  dialogue.character = { ...character, name: character.name ?? '' };
  if (isEmpty(dialogue.content)) dialogue.content = [{ text: '' }];
  if (!Array.isArray(dialogue.lines)) dialogue.lines = [];
  data.dialogue = dialogue;
  const choice = objectOr(data.choice);
  data.choice = { ...choice, items: Array.isArray(choice.items) ? choice.items : [] };
  const confirm = objectOr(data.confirmDialog);
  data.confirmDialog = { ...confirm, confirmActions: objectOr(confirm.confirmActions), cancelActions: objectOr(confirm.cancelActions) };
  data.historyDialogue = isEmpty(data.historyDialogue) || !Array.isArray(data.historyDialogue)
    ? SAMPLE_HISTORY.map((e) => ({ ...e }))
    : data.historyDialogue.map(historyEntry);
  if (!Array.isArray(data.saveSlots)) data.saveSlots = [];
  return data;
}
