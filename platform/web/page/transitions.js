// Screens that came and went with an animated transition: the page slides them (push, pop) or
// raises and lowers them (present, dismiss), each as one animation of the length and curve the
// app gave, from as far as the app's own clock has it. The app is already in its end state, with
// its own timing of the screens' calls; the page only moves pictures, drawing the screen that
// left as a lifeless copy until it is out of sight.
import { page } from './state.js';

const curves = { linear: 'linear', easeInOut: 'ease-in-out' };

// A copy of a screen that left: no identity for tests, no input, no live page in it.
function copyOf(el) {
  const c = el.cloneNode(true);
  for (const e of [c, ...c.querySelectorAll('*')]) {
    for (const name of ['id', 'identifier', 'text', 'title', 'kind', 'on', 'view', 'frame', 'loadId']) delete e.dataset[name];
  }
  for (const f of c.querySelectorAll('iframe')) {
    const blank = document.createElement('div');
    blank.className = 'page-copy';
    f.replaceWith(blank);
  }
  c.inert = true;
  c.classList.add('leaving');
  return c;
}

// Before the views the tree dropped are removed: copies of the screens that leave.
export function prepareTransitions(list, seen) {
  const out = [];
  for (const t of list || []) {
    const to = page.records.get(t.to);
    const from = page.records.get(t.from);
    if (!to || !seen.has(t.to) || !to.el.isConnected) continue;
    out.push({ style: t.style, to: to.el, copy: from && !seen.has(t.from) ? copyOf(from.el) : null,
      ms: Math.max(0, Number(t.duration) || 0) * 1000, at: Math.max(0, Number(t.elapsed) || 0) * 1000,
      easing: curves[t.curve] || 'ease-in-out' });
  }
  return out;
}

export function runTransitions(prepared) {
  for (const { style, to, copy, ms, at, easing } of prepared) {
    const w = to.offsetWidth, h = to.offsetHeight;
    const move = (el, a, b) => {
      const anim = el.animate([{ transform: a }, { transform: b }], { duration: ms, easing });
      anim.currentTime = Math.min(at, ms);
      return anim;
    };
    const x = (v) => `translateX(${v}px)`, y = (v) => `translateY(${v}px)`;
    const moves = {
      push: { to: [x(w), x(0)], copy: [x(0), x(-w)] },
      pop: { to: [x(-w), x(0)], copy: [x(0), x(w)] },
      present: { to: [y(h), y(0)] },   // rises over the screen it covers
      dismiss: { copy: [y(0), y(h)] }, // sinks over the screen it shows
    }[style];
    if (!moves) continue;
    const running = [];
    if (moves.to) running.push(move(to, ...moves.to));
    if (!copy) continue;
    to.parentNode.insertBefore(copy, style === 'dismiss' ? to.nextSibling : to);
    if (moves.copy) running.push(move(copy, ...moves.copy));
    const done = () => copy.remove();
    Promise.all(running.map((a) => a.finished)).then(done, done);
  }
}
