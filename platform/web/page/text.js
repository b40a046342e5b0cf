// Text: the font files the app measured with (face.js), its measured lines, and the inputs of text
// fields and text views (the app owns the text; typing goes to it as edits in code points).
import { cssColor } from './draw.js';
import { faceFamily } from './face.js';
import { send } from './input.js';
import { page } from './state.js';

function fontFamily(f) { return f.file ? faceFamily(f.file, f.local) : 'sans-serif'; }

export function applyFont(el, f) {
  if (!f) return;
  el.style.fontFamily = fontFamily(f);
  el.style.fontSize = f.size + 'px';
  // A real bold face comes as its own file; only a synthesised bold asks the browser for one.
  el.style.fontWeight = (f.syntheticBold || (f.bold && f.syntheticBold === undefined)) ? 'bold' : 'normal';
}

// Measured lines of text in a box: vertically centred unless top is given.
export function drawLines(holder, lines, font, color, alignment, box, top) {
  const lh = font.lineHeight || font.size * 1.2;
  holder.textContent = '';
  applyFont(holder, font);
  holder.style.color = cssColor(color) || '#000';
  const total = lines.length * lh;
  const y0 = top !== undefined ? top : Math.round((box.h - total) / 2);
  lines.forEach((line, i) => {
    const d = document.createElement('div');
    d.className = 'line';
    d.textContent = line.text;
    d.style.top = (y0 + i * lh) + 'px';
    d.style.height = lh + 'px';
    d.style.lineHeight = lh + 'px';
    let x = 0;
    if (alignment === 1) x = (box.w - line.width) / 2;
    else if (alignment === 2) x = box.w - line.width;
    d.style.left = (box.x || 0) + x + 'px';
    holder.appendChild(d);
  });
}

export const alignments = ['left', 'center', 'right', 'justify'];

function codePoints(s) { return Array.from(s); }

function diff(before, after) {
  const a = codePoints(before), b = codePoints(after);
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start++;
  let ea = a.length, eb = b.length;
  while (ea > start && eb > start && a[ea - 1] === b[eb - 1]) { ea--; eb--; }
  return { start, remove: ea - start, insert: b.slice(start, eb).join('') };
}

let programmaticFocus = false;

// Makes an input or text area send its typing to the app.
export function wireText(rec, input) {
  rec.value = '';
  rec.editSeq = 0;
  rec.base = 0;
  rec.composing = false;
  const edited = () => {
    if (rec.composing) return;
    const d = diff(rec.value, input.value);
    rec.value = input.value;
    if (d.remove === 0 && d.insert === '') return;
    // "base" tells the app which of its texts this edit counts in: a refused edit stays in the
    // field (and in what later keys count in) until the page next takes the app's text.
    rec.editSeq = send({ type: 'edit', view: rec.id, start: d.start, remove: d.remove, insert: d.insert, base: rec.base });
  };
  input.addEventListener('compositionstart', () => { rec.composing = true; });
  input.addEventListener('compositionend', () => { rec.composing = false; edited(); });
  input.addEventListener('input', edited);
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && input.tagName === 'INPUT' && !e.isComposing) {
      e.preventDefault();
      send({ type: 'return', view: rec.id });
    } else if (e.key === 'Escape') {
      input.blur();
    } else if (e.key === 'Tab' && !e.altKey && !e.ctrlKey && !e.metaKey) {
      e.preventDefault();
      tabTo(input, e.shiftKey);
    }
  });
  // A pointer in the device is a tap the app judges; focus by keyboard asks the app directly.
  input.addEventListener('focus', () => {
    if (!programmaticFocus && !page.pointerInDevice && !rec.editing) send({ type: 'focus', view: rec.id });
  });
  input.addEventListener('blur', (e) => {
    // Straight to another field (Tab): its focus moves the keyboard there, which stays up.
    const to = e.relatedTarget;
    if (to && isTextInput(to) && to.closest('#screen')) return;
    if (!programmaticFocus && !page.pointerInDevice && rec.editing) send({ type: 'blur', view: rec.id });
  });
}

const textTypes = new Set(['text', 'password', 'search', 'email', 'tel', 'url', 'number']);
function isTextInput(el) {
  return el.tagName === 'TEXTAREA' || (el.tagName === 'INPUT' && textTypes.has(el.type));
}

// The fields and text views a finger could reach now, top to bottom, then left to right: on
// screen and not under anything but the keyboard (which moves out of the way).
function fieldsInOrder() {
  const screen = document.getElementById('screen').getBoundingClientRect();
  const keyboard = document.getElementById('keyboard');
  const out = [];
  for (const rec of page.records.values()) {
    const input = rec.parts.input;
    if (!input || !input.isConnected || input.disabled || input.readOnly || !isTextInput(input)) continue;
    if (rec.el.closest('.hidden, .leaving, #kept')) continue;
    const r = input.getBoundingClientRect();
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    if (r.width <= 0 || r.height <= 0 || x < screen.left || x >= screen.right || y < screen.top || y >= screen.bottom) continue;
    const hit = document.elementFromPoint(x, y);
    if (!hit || !(rec.el.contains(hit) || keyboard.contains(hit))) continue;
    out.push({ input, top: r.top, left: r.left });
  }
  out.sort((a, b) => (Math.abs(a.top - b.top) > 2 ? a.top - b.top : a.left - b.left));
  return out.map((f) => f.input);
}

// Tab and Shift+Tab: the next field in screen order, or the one before (from none: the first or
// the last). The app judges the focus as a tap on that field.
export function tabTo(from, back) {
  const fields = fieldsInOrder();
  if (!fields.length) return;
  const at = fields.indexOf(from);
  let next;
  if (at < 0) next = back ? fields[fields.length - 1] : fields[0];
  else next = fields[(at + (back ? fields.length - 1 : 1)) % fields.length];
  if (next !== from) next.focus({ preventScroll: true });
}

// The app's text, unless edits still on their way would be lost by it.
export function syncValue(rec, input, text) {
  if (page.ack < rec.editSeq || rec.composing) return;
  if (input.value !== text) {
    const atEnd = input.selectionStart === input.value.length;
    input.value = text;
    if (atEnd && document.activeElement === input) input.setSelectionRange(text.length, text.length);
  }
  rec.value = text;
  rec.base = page.ack;
}

// The app says which field has the keyboard; the page's focus follows. A tree sent before the
// app took the last tap is behind: following it would pull the caret back to the field left and
// send what is typed next (a password, say) there.
export function syncFocus() {
  if (page.ack < page.tapSeq) return;
  let want = null;
  for (const rec of page.records.values()) if (rec.editing && rec.parts.input && !rec.el.closest('.hidden')) want = rec.parts.input;
  const active = document.activeElement;
  programmaticFocus = true;
  try {
    if (want && active !== want) want.focus({ preventScroll: true });
    if (!want && active && active.closest && active.closest('#screen') && (active.tagName === 'INPUT' || active.tagName === 'TEXTAREA') && active.type !== 'range') active.blur();
  } finally {
    programmaticFocus = false;
  }
}
