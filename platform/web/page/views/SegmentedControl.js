// A segmented control: a click on a segment chooses it in the app.
import { send } from '../input.js';

export function create(rec, n, part) {
  rec.parts.segs = part('segments');
}

export function update(rec, n) {
  const key = JSON.stringify([n.segments, n.selectedSegment, n.enabled]);
  if (rec.key === key) return;
  rec.key = key;
  const holder = rec.parts.segs;
  holder.textContent = '';
  (n.segments || []).forEach((title, i) => {
    const s = document.createElement('div');
    s.className = 'segment' + (i === n.selectedSegment ? ' on' : '') + (n.enabled === false ? ' off' : '');
    s.textContent = title;
    s.dataset.index = i;
    s.addEventListener('pointerdown', (e) => e.stopPropagation());
    s.addEventListener('click', (e) => {
      e.stopPropagation();
      send({ type: 'segment', view: rec.id, index: i });
    });
    holder.appendChild(s);
  });
}
