// A scroll view: its content rests at its offset (tree.js). A slide or a deceleration the app
// runs comes as one animation (from, to, duration, curve, how far along it is): the browser runs
// it on its own, so the page needs no tree for each step, and the content rests where it ends.
const curves = {
  linear: 'linear',
  easeInOut: 'ease-in-out',
  decelerate: 'cubic-bezier(0.25, 0.6, 0.35, 1)',
};

export function create() {}

export function update(rec, n) {
  glide(rec, n);
}

const place = (p) => `translate(${-p[0]}px, ${-p[1]}px)`;

export function glide(rec, n) {
  const a = n.animation;
  const running = rec.glide;
  // One the page runs already (a tree came while it runs) goes on; another one or none ends it.
  if (running && a && running.id === a.id) return;
  if (running) {
    running.anim.cancel();
    rec.glide = null;
  }
  if (!a) return;
  const ms = Math.max(0, Number(a.duration) || 0) * 1000;
  const anim = rec.kids.animate([{ transform: place(a.from) }, { transform: place(a.to) }],
    { duration: ms, easing: curves[a.curve] || 'linear' });
  anim.currentTime = Math.min(ms, Math.max(0, Number(a.elapsed) || 0) * 1000);
  rec.glide = { id: a.id, anim };
}
