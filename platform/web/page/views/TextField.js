// A text field: a real input whose typing goes to the app.
import { cssColor } from '../draw.js';
import { alignments, applyFont, syncValue, wireText } from '../text.js';

export function create(rec, n, part) {
  const input = part('native', 'input');
  input.type = n.secure ? 'password' : 'text';
  input.autocomplete = 'off';
  input.spellcheck = false;
  wireText(rec, input);
  rec.parts.input = input;
}

export function update(rec, n) {
  const input = rec.parts.input;
  const type = n.secure ? 'password' : 'text';
  if (input.type !== type) input.type = type;
  input.placeholder = n.placeholder || '';
  input.disabled = n.enabled === false;
  applyFont(input, n.font);
  input.style.color = cssColor(n.textColor);
  input.style.textAlign = alignments[n.alignment] || 'left';
  input.classList.toggle('border-line', n.borderStyle === 1);
  input.classList.toggle('border-bezel', n.borderStyle === 2);
  input.classList.toggle('border-rounded', n.borderStyle === 3);
  syncValue(rec, input, n.text || '');
  rec.editing = !!n.editing;
  rec.el.dataset.text = n.secure ? '' : n.text || '';
}
