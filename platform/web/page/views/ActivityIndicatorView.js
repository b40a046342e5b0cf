// A spinner, large, white or gray, centred in its frame.
export function create(rec, n, part) {
  rec.parts.spin = part('spinner');
}

export function update(rec, n, { box }) {
  const s = rec.parts.spin;
  s.style.display = n.animating ? '' : 'none';
  s.classList.toggle('large', n.style === 0);
  s.classList.toggle('gray', n.style === 2);
  const size = n.style === 0 ? 37 : 20;
  s.style.left = (box.w - size) / 2 + 'px';
  s.style.top = (box.h - size) / 2 + 'px';
}
