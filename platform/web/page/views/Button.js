// A button: its background picture; its title and image are subviews. Bar buttons get the bar's
// gloss, and a navigation bar's back button the phone's pointed left edge.
import { drawPicture } from '../draw.js';

const svgNs = 'http://www.w3.org/2000/svg';

export function create(rec, n, part) {
  rec.parts.face = part('face');
  rec.parts.pic = part('bgimg');
}

export function update(rec, n, { parent, box }) {
  const el = rec.el;
  const inBar = parent && (parent.kind === 'NavigationBar' || parent.kind === 'Toolbar');
  const back = !!parent && parent.kind === 'NavigationBar' && parent.backButton === n.id;
  el.classList.toggle('bar', !!inBar && !n.backgroundImage && !back);
  el.classList.toggle('back', back);
  el.classList.toggle('disabled', n.enabled === false);
  el.classList.toggle('rounded', n.buttonType === 1);
  drawPicture(rec.parts.pic, n.backgroundImage, 0);
  el.dataset.title = n.title || '';
  if (back) drawBackShape(rec, box);
  else if (rec.parts.shape) {
    rec.parts.shape.remove();
    rec.parts.shape = null;
  }
}

// The outline of a back button: a point on the left, rounded corners on the right.
function drawBackShape(rec, { w, h }) {
  const key = `${w}x${h}`;
  if (rec.shapeKey === key) return;
  rec.shapeKey = key;
  if (!rec.parts.shape) {
    const svg = document.createElementNS(svgNs, 'svg');
    svg.setAttribute('class', 'shape');
    svg.innerHTML = '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">' +
      '<stop offset="0" stop-color="#8ea3c2"/><stop offset="0.5" stop-color="#5f7aa1"/>' +
      '<stop offset="0.51" stop-color="#4d6990"/><stop offset="1" stop-color="#4a6891"/></linearGradient></defs><path/>';
    rec.el.insertBefore(svg, rec.parts.face);
    rec.parts.shape = svg;
  }
  const svg = rec.parts.shape;
  // Each button's gradient needs its own name in the document.
  const gradient = `back-${rec.id}`;
  svg.querySelector('linearGradient').id = gradient;
  svg.setAttribute('width', w);
  svg.setAttribute('height', h);
  svg.setAttribute('viewBox', `0 0 ${w} ${h}`);
  const tip = Math.min(12, h / 2.5), r = 5, e = 0.5;
  svg.querySelector('path').setAttribute('d',
    `M${e},${h / 2} L${tip},${e} H${w - r} Q${w - e},${e} ${w - e},${r} V${h - r} Q${w - e},${h - e} ${w - r},${h - e} H${tip} Z`);
  svg.querySelector('path').setAttribute('fill', `url(#${gradient})`);
}
