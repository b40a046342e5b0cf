// The view tree in the page: every view an absolutely positioned box at its frame, kept by view
// id across trees; each kind's own parts come from its module (views/index.js).
import { cssColor, imageUrl } from './draw.js';
import { page } from './state.js';
import { kinds } from './views/index.js';

function create(n) {
  const el = document.createElement('div');
  el.className = 'v k-' + n.kind;
  el.dataset.id = n.id;
  el.dataset.kind = n.kind;
  const rec = { id: n.id, kind: n.kind, el, kids: null, parts: {} };
  el._rec = rec;
  const part = (cls, tag = 'div') => {
    const p = document.createElement(tag);
    if (cls) p.className = cls;
    el.appendChild(p);
    return p;
  };
  rec.parts.bg = part('bgimg');
  const kind = kinds[n.kind];
  if (kind) kind.create(rec, n, part);
  if (!kind || !kind.leaf) {
    rec.kids = document.createElement('div');
    rec.kids.className = 'kids';
    el.appendChild(rec.kids);
  }
  return rec;
}

function update(rec, n, parent) {
  const el = rec.el;
  const [x, y, w, h] = n.frame;
  // Frames are in the superview's coordinates; its bounds origin (a scroll view's offset) moves
  // the whole "kids" layer below, never each child again.
  el.style.left = x + 'px';
  el.style.top = y + 'px';
  el.style.width = w + 'px';
  el.style.height = h + 'px';
  el.classList.toggle('hidden', !!n.hidden);
  el.classList.toggle('clip', !!n.clips);
  el.style.opacity = n.alpha !== undefined ? n.alpha : '';
  el.style.borderRadius = n.cornerRadius ? n.cornerRadius + 'px' : '';
  el.style.border = n.borderWidth ? `${n.borderWidth}px solid ${cssColor(n.borderColor)}` : '';
  if (n.background && n.background.pattern) {
    el.style.backgroundColor = '';
    el.style.backgroundImage = `url(${imageUrl(n.background.pattern)})`;
    el.style.backgroundSize = `${n.background.pattern.size[0]}px ${n.background.pattern.size[1]}px`;
  } else {
    el.style.backgroundImage = '';
    el.style.backgroundColor = cssColor(n.background);
  }
  if (n.identifier) el.dataset.identifier = n.identifier;
  // A view that takes no touches says so (tests wait for a screen to take them again).
  if (n.touches === false) el.dataset.touches = '0';
  else delete el.dataset.touches;
  // Seconds a finger must rest on it for its long press (0: it has none).
  rec.longPress = n.longPress > 0 ? n.longPress : 0;
  if (rec.kids) {
    const bo = n.boundsOrigin || [0, 0];
    rec.kids.style.transform = bo[0] || bo[1] ? `translate(${-bo[0]}px, ${-bo[1]}px)` : '';
  }
  const kind = kinds[n.kind];
  if (kind) kind.update(rec, n, { parent, box: { x: 0, w, h } });
}

// The record of a node, made or kept, brought up to date.
export function renderNode(n, parentNode, seen) {
  let rec = page.records.get(n.id);
  if (rec && rec.kind !== n.kind) {
    rec.el.remove();
    page.records.delete(n.id);
    rec = null;
  }
  if (!rec) {
    rec = create(n);
    page.records.set(n.id, rec);
  }
  seen.add(n.id);
  update(rec, n, parentNode);
  return rec;
}

// Top down, so that an element is in the document before its subviews move into it (an
// iframe moves only between places in the document, keeping its page).
export function renderChildren(rec, n, seen) {
  const children = n.children || [];
  const recs = children.map((c) => renderNode(c, n, seen));
  placeChildren(rec.kids, recs.map((r) => r.el));
  children.forEach((c, i) => {
    if (recs[i].kids) renderChildren(recs[i], c, seen);
  });
}

// Puts the elements in order without taking any out of the document (an iframe taken out
// would load again). A screen's leaving copy (transitions.js) keeps its place among them.
export function placeChildren(container, wanted) {
  let at = container.firstElementChild;
  for (const el of wanted) {
    while (at && at !== el && at.classList.contains('leaving')) at = at.nextElementSibling;
    if (at === el) {
      at = at.nextElementSibling;
      continue;
    }
    if (el.isConnected && container.isConnected && container.moveBefore) {
      try {
        container.moveBefore(el, at);
        continue;
      } catch (e) { /* moved the plain way below */ }
    }
    container.insertBefore(el, at);
  }
}

// The kinds of the nodes given and their subviews.
export function kindsOf(nodes) {
  const out = new Set();
  const stack = [...nodes];
  while (stack.length) {
    const n = stack.pop();
    out.add(n.kind);
    if (n.children) stack.push(...n.children);
  }
  return out;
}

// Forgets the views the last tree no longer has.
export function dropUnseen(seen) {
  for (const [id, rec] of page.records) {
    if (!seen.has(id)) {
      rec.el.remove();
      page.records.delete(id);
    }
  }
}
