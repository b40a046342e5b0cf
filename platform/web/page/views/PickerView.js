// A picker: one list per component; a choice goes to the app.
import { send } from '../input.js';

export function create(rec, n, part) {
  rec.parts.picker = part('picker');
}

export function update(rec, n) {
  const key = JSON.stringify(n.components);
  if (rec.key === key) return;
  rec.key = key;
  const holder = rec.parts.picker;
  holder.textContent = '';
  (n.components || []).forEach((c, ci) => {
    const sel = document.createElement('select');
    sel.className = 'wheel';
    sel.size = 5;
    c.rows.forEach((title, ri) => {
      const o = document.createElement('option');
      o.value = ri;
      o.textContent = title;
      sel.appendChild(o);
    });
    sel.value = c.selected;
    sel.addEventListener('pointerdown', (e) => e.stopPropagation());
    sel.addEventListener('change', () => send({ type: 'pick', view: rec.id, component: ci, row: Number(sel.value) }));
    holder.appendChild(sel);
  });
}
