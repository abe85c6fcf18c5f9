// The document editor's own style sheet (its shadow root adopts it).
export const EDITOR_CSS = `
:host { display: block; position: relative; color: var(--foreground); }
.surface { position: relative; outline: none; min-height: 100%; }
.gutter { position: absolute; top: 0; bottom: 0; pointer-events: none; }
.gutter.left { left: 0; }
.gutter.right { right: 0; }
.gutter-row { position: absolute; left: 0; right: 0; box-sizing: border-box; display: flex; align-items: flex-start; gap: 2px; pointer-events: auto; padding-top: 0; }
.gutter.left .gutter-row { justify-content: flex-end; padding-right: 2px; cursor: pointer; }
.gutter.right .gutter-row { left: auto; right: 0; flex-wrap: nowrap; gap: 4px; justify-content: flex-end; }
.gutter.right .gutter-row[data-constrained="true"] { flex-wrap: wrap; }
.gutter-row[data-selected="true"][data-mode="block"], .editor-paragraph[data-selected="true"][data-mode="block"] { background: var(--muted); }
.line-number { width: 32px; font-size: 12px; font-weight: 600; text-align: right; line-height: 24px; color: var(--muted-foreground); }
.speaker-slot { width: 24px; height: 24px; border-radius: 9999px; overflow: hidden; flex: none; }
.speaker-slot img, .speaker-slot qmw-file-image { width: 24px; height: 24px; border-radius: 9999px; object-fit: cover; display: block; }
.preview-item { position: relative; display: inline-flex; align-items: center; gap: 2px; flex: none; }
.preview-item.stack > * + * { margin-left: -8px; }
.colour-swatch { position: relative; display: inline-block; width: 28px; height: 18px; border-radius: 3px; border: 1px solid var(--border); box-sizing: border-box; }
.thumb-wrap { position: relative; display: inline-flex; }
.thumb { display: inline-flex; align-items: center; justify-content: center; object-fit: cover; background: var(--muted); border-radius: 3px; overflow: hidden; }
.thumb[data-round="true"] { border-radius: 9999px; }
.delete-overlay { position: absolute; inset: 0; display: flex; align-items: center; justify-content: center; pointer-events: none; }
.mode-label { font-size: 12px; color: var(--muted-foreground); }
.placeholder { display: none; }
.editable { outline: none; white-space: pre-wrap; word-break: break-word; font-size: 16px; line-height: 1.5; min-height: 24px; }
.editable[data-mode="block"] { caret-color: transparent; }
.editable[data-qmw-reference-selection-active="true"] { caret-color: transparent; }
.editor-paragraph { margin: 0; min-height: 24px; box-sizing: border-box; }
.editor-paragraph[data-qmw-typing="true"] { contain: size layout; }
.text-bold, .text-italic, .text-underline { font-weight: inherit; font-style: inherit; text-decoration: none; }
.editable b, .editable strong, .editable i, .editable em, .editable u { font-weight: inherit; font-style: inherit; text-decoration: none; }
.editable [style*="--qmw-text-style-id"] { text-decoration: underline solid 1px; text-underline-offset: 4px; text-decoration-color: var(--foreground); }
.editable [style*="--qmw-furigana-text"] { text-decoration: underline dotted 1px; text-underline-offset: 4px; text-decoration-color: var(--foreground); }
.mention-chip { display: inline-flex; align-items: center; min-height: 20px; padding: 0 8px; border: 1px solid var(--border); border-radius: var(--tag-border-radius, 9999px); background: var(--muted); color: var(--muted-foreground); font-size: 0.88em; font-weight: 500; white-space: nowrap; box-sizing: border-box; user-select: all; }
.mention-chip[data-qmw-reference-selected="true"] { border-color: var(--accent); background: var(--accent); color: var(--accent-foreground); }
`;
