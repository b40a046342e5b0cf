// A table: the grouped style's background; its cells are subviews, moved as a scroll view's.
import { glide } from './ScrollView.js';

export function create() {}

export function update(rec, n) {
  rec.el.classList.toggle('grouped', n.style === 1 && !n.background);
  glide(rec, n);
}
