// A table cell: the table's separator, the selection and the accessory.
import { cssColor } from '../draw.js';

export function create() {}

export function update(rec, n, { parent }) {
  const el = rec.el;
  const table = parent && parent.kind === 'TableView' ? parent : null;
  el.classList.toggle('separator', !!table && table.separatorStyle === 1);
  if (table) el.style.borderBottomColor = cssColor(table.separatorColor);
  el.classList.toggle('selected', !!n.selected && n.selectionStyle !== 0);
  if (!n.background && !n.selected) el.style.backgroundColor = '';
  updateAccessory(rec, n);
}

function updateAccessory(rec, n) {
  let a = rec.parts.accessory;
  const type = n.accessoryType || 0;
  if (rec.accessoryType === type) return;
  rec.accessoryType = type;
  if (a) a.remove();
  rec.parts.accessory = null;
  if (!type) return;
  a = document.createElement('div');
  a.className = 'accessory ' + ({ 1: 'chevron', 2: 'detail', 3: 'check' }[type] || '');
  if (type === 2) a.textContent = '›';
  if (type === 3) a.textContent = '✓';
  rec.el.insertBefore(a, rec.kids);
  rec.parts.accessory = a;
}
