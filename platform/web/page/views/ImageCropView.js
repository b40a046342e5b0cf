// A picture under a square frame: the frame lies still over the crop view while its picture
// scrolls beneath (a drag moves the view's offset); around the frame the picture is dimmed.
import { glide } from './ScrollView.js';

export function create(rec, n, part) {
  rec.parts.mask = part('cropmask');
}

export function update(rec, n) {
  const [x, y, w, h] = n.square || [0, 0, 0, 0];
  Object.assign(rec.parts.mask.style, { left: x + 'px', top: y + 'px', width: w + 'px', height: h + 'px' });
  glide(rec, n);
}

// A drag always moves it, whichever way the picture is longer.
export const scrolls = true;
