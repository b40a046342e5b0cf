// The progress overlay and toast: a dark box with a spinner or a progress ring and its texts.
import { applyFont, drawLines } from '../text.js';

// The app's text mode: a toast, which lets touches through to what lies under it.
const kTextMode = 2;

export function create(rec, n, part) {
  rec.parts.box = part('hudbox');
}

export function update(rec, n) {
  const [bx, by, bw, bh] = n.box;
  const box = rec.parts.box;
  rec.el.classList.toggle('dim', !!n.dimBackground);
  // The page finds what a wheel or a drag moves from the element under the pointer: a toast must
  // not be that element, as the app's hit test passes it by. The progress overlay takes them all.
  rec.el.style.pointerEvents = n.mode === kTextMode ? 'none' : '';
  box.style.left = bx + 'px';
  box.style.top = by + 'px';
  box.style.width = bw + 'px';
  box.style.height = bh + 'px';
  const key = JSON.stringify([n.mode, n.box, n.margin, n.labelText, n.detailsLines, n.progress]);
  if (rec.key === key) return;
  rec.key = key;
  box.textContent = '';
  // The margin the app measured the box with (toasts use a narrower one than the overlay).
  const margin = Number.isFinite(n.margin) ? n.margin : 20;
  let top = margin;
  if (n.mode === 0 || n.mode === 1) {
    const s = document.createElement('div');
    s.className = 'spinner large';
    s.style.left = (bw - 37) / 2 + 'px';
    s.style.top = top + 'px';
    if (n.mode === 1) {
      s.style.animation = 'none';
      s.style.background = `conic-gradient(#fff ${n.progress * 360}deg, transparent 0)`;
    }
    box.appendChild(s);
    top += 37 + (n.labelText ? 4 : 0);
  }
  if (n.labelText) {
    // One line, as wide as the box was made for it: centred by the browser.
    const t = document.createElement('div');
    t.className = 'text';
    applyFont(t, n.labelFont);
    const lh = n.labelFont.lineHeight;
    Object.assign(t.style, { left: margin + 'px', top: top + 'px', width: (bw - 2 * margin) + 'px', lineHeight: lh + 'px', textAlign: 'center', color: '#fff' });
    t.textContent = n.labelText;
    box.appendChild(t);
    top += lh;
  }
  if (n.detailsLines) {
    const t = document.createElement('div');
    t.className = 'text';
    drawLines(t, n.detailsLines, n.detailsLabelFont, '#fff', n.detailsLabelAlignment, { x: margin, w: bw - 2 * margin, h: 0 }, top);
    box.appendChild(t);
  }
  box.dataset.text = [n.labelText, n.detailsLabelText].filter(Boolean).join('\n');
}
