// A button: its background picture; its title and image are subviews. Bar buttons get the bar's gloss.
import { drawPicture } from '../draw.js';

export function create(rec, n, part) {
  rec.parts.face = part('face');
  rec.parts.pic = part('bgimg');
}

export function update(rec, n, { parent }) {
  const el = rec.el;
  const inBar = parent && (parent.kind === 'NavigationBar' || parent.kind === 'Toolbar');
  el.classList.toggle('bar', !!inBar && !n.backgroundImage);
  el.classList.toggle('disabled', n.enabled === false);
  drawPicture(rec.parts.pic, n.backgroundImage, 0);
  el.dataset.title = n.title || '';
}
