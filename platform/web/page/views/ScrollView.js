// A scroll view: its content moves by its offset (tree.js); while the app decelerates it to a
// resting offset (a paging view to its page), the page glides there in the same time instead of
// waiting and jumping.
const kDecelerationSeconds = 0.3;

export function create() {}

export function update(rec, n) {
  glide(rec, n);
}

export function glide(rec, n) {
  const to = n.decelerationTarget;
  if (!to) {
    rec.kids.style.transition = '';
    return;
  }
  rec.kids.style.transition = `transform ${kDecelerationSeconds}s cubic-bezier(0.25, 0.6, 0.35, 1)`;
  rec.kids.style.transform = `translate(${-to[0]}px, ${-to[1]}px)`;
}
