// Bench page: typing into one line of a section in the scene document
// editor, measured from the key's dispatch to the next frame.
import { defineSceneDocumentEditor } from '../../web/scenes/documentEditor/index.js';

defineSceneDocumentEditor();

const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));

function section(count) {
  return Array.from({ length: count }, (_, i) => ({
    id: `line-${i}`,
    sectionId: 's',
    actions: { dialogue: { content: [{ text: `Line ${i} of the section, with a few words in it.` }] }, ...(i % 7 === 0 ? { background: { resourceId: 'bg' } } : {}) },
  }));
}

function decorations(lines) {
  return lines.map((l, i) => ({ id: l.id, lineNumber: i + 1, ...(i % 7 === 0 ? { background: { changeType: 'update', resourceId: 'bg' } } : {}) }));
}

/** Types `chars` characters into the middle line; returns the median dispatch and frame times in ms. */
window.runTyping = async (count, chars) => {
  const host = document.getElementById('host') ?? Object.assign(document.body.appendChild(document.createElement('div')), { id: 'host' });
  host.replaceChildren();
  const editor = document.createElement('qmw-lexical-scene-document-editor');
  editor.style.width = '800px';
  const lines = section(count);
  editor.lines = lines;
  editor.lineDecorations = decorations(lines);
  host.append(editor);
  await frame();
  await frame();
  const target = lines[Math.floor(count / 2)].id;
  editor.focusLine(target, 5);
  await frame();
  await frame();
  const sync = [];
  const toFrame = [];
  for (let i = 0; i < chars; i++) {
    const ch = String.fromCharCode(97 + (i % 26));
    const t0 = performance.now();
    editor.editable.dispatchEvent(new KeyboardEvent('keydown', { key: ch, bubbles: true, cancelable: true, composed: true }));
    editor.editable.dispatchEvent(new InputEvent('beforeinput', { inputType: 'insertText', data: ch, bubbles: true, cancelable: true, composed: true }));
    sync.push(performance.now() - t0);
    toFrame.push((await frame()) - t0);
  }
  const text = editor.getLinesSnapshot().find((l) => l.id === target).actions.dialogue.content[0].text;
  if (text.length !== 'Line 0 of the section, with a few words in it.'.length + String(Math.floor(count / 2)).length - 1 + chars) throw new Error(`typing was lost: ${text}`);
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  host.replaceChildren();
  return { sync: median(sync), frame: median(toFrame) };
};

window.benchReady = true;
