// A movie view: the browser's own player. The address ("src") is set as a property, never written
// into markup; each new play request of the app starts it; what it cannot play goes back to the
// app, which shows its message.
import { send } from '../input.js';

export const leaf = true;

export function create(rec, n, part) {
  const v = part('movie', 'video');
  v.controls = true;
  v.playsInline = true;
  v.preload = 'auto';
  rec.parts.video = v;
  rec.src = '';
  rec.play = 0;
  rec.reported = '';
  v.addEventListener('error', () => report(rec, v.error ? `${v.error.code} ${v.error.message || ''}`.trim() : 'error'));
}

function report(rec, error) {
  if (rec.reported === rec.src) return;
  rec.reported = rec.src;
  send({ type: 'media', view: rec.id, event: 'error', src: rec.src, error });
}

export function update(rec, n) {
  const v = rec.parts.video;
  const src = n.src || '';
  if (src !== rec.src) {
    rec.src = src;
    rec.reported = null;
    if (src) {
      v.src = src;
    } else {
      v.removeAttribute('src');
      v.load();
    }
  }
  if (n.play !== rec.play) {
    rec.play = n.play;
    if (n.playing && !src) report(rec, 'no address the page can play');
    // A rejected start (no user gesture yet) leaves the player's own play control.
    else if (n.playing) v.play().catch(() => {});
  }
  if (!n.playing && !v.paused) v.pause();
}
