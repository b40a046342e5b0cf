// A text view: measured lines, or a text area while it is editable.
import { cssColor } from '../draw.js';
import { alignments, applyFont, drawLines, syncValue, wireText } from '../text.js';

export function create(rec, n, part) {
  rec.parts.text = part('text');
}

export function update(rec, n, { box }) {
  if (n.editable) {
    if (!rec.parts.input) {
      const t = document.createElement('textarea');
      t.className = 'native';
      t.spellcheck = false;
      wireText(rec, t);
      rec.el.insertBefore(t, rec.kids);
      rec.parts.input = t;
    }
    rec.parts.text.style.display = 'none';
    const t = rec.parts.input;
    applyFont(t, n.font);
    t.style.color = cssColor(n.textColor);
    t.style.textAlign = alignments[n.alignment] || 'left';
    syncValue(rec, t, n.text || '');
  } else {
    if (rec.parts.input) {
      rec.parts.input.remove();
      rec.parts.input = null;
    }
    rec.parts.text.style.display = '';
    const key = JSON.stringify([n.lines, n.font, n.textColor, n.alignment, box.w]);
    if (rec.key !== key) {
      rec.key = key;
      drawLines(rec.parts.text, n.lines || [], n.font, n.textColor, n.alignment, { x: 8, w: box.w - 16, h: box.h }, 8);
    }
  }
  rec.editing = !!n.editing;
  rec.el.dataset.text = n.text || '';
}
