// A label: its measured lines in its font.
import { cssColor } from '../draw.js';
import { drawLines } from '../text.js';

export function create(rec, n, part) {
  rec.parts.text = part('text');
}

export function update(rec, n, { box }) {
  const key = JSON.stringify([n.lines, n.font, n.textColor, n.alignment, box.w, box.h]);
  if (rec.key !== key) {
    rec.key = key;
    drawLines(rec.parts.text, n.lines || [], n.font, n.textColor, n.alignment, box);
  }
  rec.el.style.textShadow = n.shadowColor ? `${n.shadowOffset[0]}px ${n.shadowOffset[1]}px 0 ${cssColor(n.shadowColor)}` : '';
  rec.el.dataset.text = n.lines ? n.lines.map((l) => l.text).join('\n') : '';
}
