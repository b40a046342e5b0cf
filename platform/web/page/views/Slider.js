// A slider: a range input whose value goes to the app as it moves.
import { send } from '../input.js';

export function create(rec, n, part) {
  const r = part('native', 'input');
  r.type = 'range';
  r.step = 'any';
  r.addEventListener('input', () => send({ type: 'slide', view: rec.id, value: Number(r.value) }));
  rec.parts.range = r;
}

export function update(rec, n) {
  const r = rec.parts.range;
  r.min = n.min;
  r.max = n.max;
  if (document.activeElement !== r) r.value = n.value;
  r.disabled = n.enabled === false;
}
