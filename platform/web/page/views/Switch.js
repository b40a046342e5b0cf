// A switch: drawn here, tapped as any view.
export function create(rec, n, part) {
  rec.parts.sw = part('switch');
  rec.parts.sw.appendChild(document.createElement('div')).className = 'knob';
}

export function update(rec, n) {
  rec.parts.sw.classList.toggle('on', !!n.on);
  rec.el.dataset.on = n.on ? '1' : '0';
}
