// A date picker: the browser's date and time input; a choice goes to the app in seconds.
import { send } from '../input.js';

export function create(rec, n, part) {
  const d = part('native', 'input');
  d.addEventListener('change', () => {
    const t = d.valueAsNumber;
    if (!Number.isNaN(t)) {
      // The input shows local time; its number reads it as UTC.
      const local = d.type === 'time' ? t : t + new Date(t).getTimezoneOffset() * 60000;
      send({ type: 'date', view: rec.id, seconds: local / 1000 });
    }
  });
  rec.parts.date = d;
}

export function update(rec, n) {
  const d = rec.parts.date;
  const type = n.mode === 0 ? 'time' : n.mode === 1 ? 'date' : 'datetime-local';
  if (d.type !== type) d.type = type;
  if (document.activeElement !== d) {
    const t = new Date(n.date * 1000);
    const pad = (v) => String(v).padStart(2, '0');
    const date = `${t.getFullYear()}-${pad(t.getMonth() + 1)}-${pad(t.getDate())}`;
    const time = `${pad(t.getHours())}:${pad(t.getMinutes())}`;
    d.value = type === 'time' ? time : type === 'date' ? date : `${date}T${time}`;
  }
}
