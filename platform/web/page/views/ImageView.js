// An image view: its picture, placed by its content mode.
import { drawPicture } from '../draw.js';

export function create(rec, n, part) {
  rec.parts.pic = part('bgimg');
}

export function update(rec, n) {
  drawPicture(rec.parts.pic, n.image, n.contentMode);
}
