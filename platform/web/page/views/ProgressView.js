// A progress bar.
export function create(rec, n, part) {
  rec.parts.bar = part('progress');
  rec.parts.bar.appendChild(document.createElement('div'));
}

export function update(rec, n) {
  rec.parts.bar.firstChild.style.width = Math.max(0, Math.min(1, n.progress)) * 100 + '%';
}
