// Draws the app's window from the trees the app sends (server-sent events) and sends input back
// (POST /input). Frames, texts broken into lines and fonts all come measured from the app; this
// page only places them. Elements are kept across trees by view id, iframes above all.
'use strict';

(() => {
  const screenEl = document.getElementById('screen');
  const deviceEl = document.getElementById('device');
  const statusEl = document.getElementById('statusbar');
  const clockEl = document.getElementById('clock');
  const keyboardEl = document.getElementById('keyboard');
  const noticeEl = document.getElementById('notice');
  const keptEl = document.getElementById('kept');

  const records = new Map();    // view id -> record {id, kind, el, kids, ...}
  let tree = null;              // the last tree message
  let scale = 1;
  let screenSize = { width: 320, height: 480 };
  let ack = 0;

  // ---- Input to the app: one POST at a time, so the app gets events in order. ----
  let seq = 0;
  const outbox = [];
  let sending = false;

  function send(event) {
    const last = outbox[outbox.length - 1];
    if (event.type === 'drag' && event.phase === 'move' && last && last.type === 'drag' &&
        last.phase === 'move' && last.view === event.view) {
      last.dx += event.dx;
      last.dy += event.dy;
      return last.seq;
    }
    event.seq = ++seq;
    outbox.push(event);
    flush();
    return event.seq;
  }

  async function flush() {
    if (sending || outbox.length === 0) return;
    sending = true;
    const batch = outbox.splice(0, outbox.length);
    try {
      await fetch('/input', {
        method: 'POST', headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ events: batch }), credentials: 'same-origin',
      });
    } catch (e) {
      // The app is gone; the notice says so.
    }
    sending = false;
    flush();
  }

  // ---- Fonts: the files the app measured with, loaded once each. ----
  const fonts = new Map();
  function fontFamily(file) {
    if (!file) return 'sans-serif';
    let fam = fonts.get(file);
    if (!fam) {
      fam = 'qb-' + file.replace(/[^A-Za-z0-9]/g, '-');
      fonts.set(file, fam);
      const face = new FontFace(fam, `url(/fonts/${encodeURIComponent(file)})`);
      document.fonts.add(face);
      face.load().catch(() => {});
    }
    return `"${fam}", "WenQuanYi Micro Hei", sans-serif`;
  }

  function applyFont(el, f) {
    if (!f) return;
    el.style.fontFamily = fontFamily(f.file);
    el.style.fontSize = f.size + 'px';
    // A real bold face comes as its own file; only a synthesised bold asks the browser for one.
    el.style.fontWeight = (f.syntheticBold || (f.bold && f.syntheticBold === undefined)) ? 'bold' : 'normal';
  }

  function cssColor(c) {
    if (!c) return '';
    if (typeof c === 'string') return c;
    return '';
  }

  function imageUrl(img) { return img && img.id ? `/img/${img.id}` : ''; }

  // A picture stretched over a box; cap insets keep its edges (border-image).
  function drawPicture(el, img, contentMode) {
    if (!img || !img.id) {
      el.style.display = 'none';
      return;
    }
    el.style.display = '';
    const url = imageUrl(img);
    if (img.capInsets) {
      const [t, l, b, r] = img.capInsets;
      const s = img.scale || 1;
      el.style.backgroundImage = '';
      el.style.borderStyle = 'solid';
      el.style.borderWidth = `${t}px ${r}px ${b}px ${l}px`;
      el.style.borderImage = `url(${url}) ${t * s} ${r * s} ${b * s} ${l * s} fill / ${t}px ${r}px ${b}px ${l}px stretch`;
      return;
    }
    el.style.borderImage = '';
    el.style.borderWidth = '0';
    el.style.backgroundImage = `url(${url})`;
    el.style.backgroundRepeat = 'no-repeat';
    const fits = { 0: '100% 100%', 1: 'contain', 2: 'cover' };
    el.style.backgroundSize = fits[contentMode] || `${img.size[0]}px ${img.size[1]}px`;
    const pos = { 3: 'center', 4: 'top', 5: 'bottom', 6: 'left', 7: 'right', 8: 'left top', 9: 'right top', 10: 'left bottom', 11: 'right bottom' };
    el.style.backgroundPosition = pos[contentMode] || 'center';
  }

  // Measured lines of text in a box: vertically centred unless top is given.
  function drawLines(holder, lines, font, color, alignment, box, top) {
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

  // ---- Building and updating one view's element. ----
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
    switch (n.kind) {
      case 'Label':
        rec.parts.text = part('text');
        break;
      case 'ImageView':
        rec.parts.pic = part('bgimg');
        break;
      case 'Button':
        rec.parts.face = part('face');
        rec.parts.pic = part('bgimg');
        break;
      case 'TextField': {
        const input = part('native', 'input');
        input.type = n.secure ? 'password' : 'text';
        input.autocomplete = 'off';
        input.spellcheck = false;
        wireText(rec, input);
        rec.parts.input = input;
        break;
      }
      case 'TextView':
        rec.parts.text = part('text');
        break;
      case 'Switch':
        rec.parts.sw = part('switch');
        rec.parts.sw.appendChild(document.createElement('div')).className = 'knob';
        break;
      case 'Slider': {
        const r = part('native', 'input');
        r.type = 'range';
        r.step = 'any';
        r.addEventListener('input', () => send({ type: 'slide', view: rec.id, value: Number(r.value) }));
        rec.parts.range = r;
        break;
      }
      case 'SegmentedControl':
        rec.parts.segs = part('segments');
        break;
      case 'ProgressView':
        rec.parts.bar = part('progress');
        rec.parts.bar.appendChild(document.createElement('div'));
        break;
      case 'ActivityIndicatorView':
        rec.parts.spin = part('spinner');
        break;
      case 'PickerView':
        rec.parts.picker = part('picker');
        break;
      case 'DatePicker': {
        const d = part('native', 'input');
        d.addEventListener('change', () => {
          const t = d.valueAsNumber;
          if (!Number.isNaN(t)) {
            // The input shows local time; its number reads it as UTC.
            const local = d.type === 'time' ? t : t + new Date(t).getTimezoneOffset() * 60000;
            send({ type: 'date', view: rec.id, seconds: local / 1000 });
          }
        });
        rec.parts.date = d;
        break;
      }
      case 'HUD':
        rec.parts.box = part('hudbox');
        break;
      case 'WebView':
        break;
      default:
        break;
    }
    if (n.kind === 'WebView') {
      createFrame(rec, n);
    } else {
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
    if (rec.kids) {
      const bo = n.boundsOrigin || [0, 0];
      rec.kids.style.transform = bo[0] || bo[1] ? `translate(${-bo[0]}px, ${-bo[1]}px)` : '';
    }
    const box = { x: 0, w, h };
    switch (n.kind) {
      case 'Label': {
        const key = JSON.stringify([n.lines, n.font, n.textColor, n.alignment, w, h]);
        if (rec.key !== key) {
          rec.key = key;
          drawLines(rec.parts.text, n.lines || [], n.font, n.textColor, n.alignment, box);
        }
        el.style.textShadow = n.shadowColor ? `${n.shadowOffset[0]}px ${n.shadowOffset[1]}px 0 ${cssColor(n.shadowColor)}` : '';
        el.dataset.text = n.lines ? n.lines.map((l) => l.text).join('\n') : '';
        break;
      }
      case 'ImageView':
        drawPicture(rec.parts.pic, n.image, n.contentMode);
        break;
      case 'Button': {
        const inBar = parent && (parent.kind === 'NavigationBar' || parent.kind === 'Toolbar');
        el.classList.toggle('bar', !!inBar && !n.backgroundImage);
        el.classList.toggle('disabled', n.enabled === false);
        drawPicture(rec.parts.pic, n.backgroundImage, 0);
        el.dataset.title = n.title || '';
        break;
      }
      case 'TextField':
        updateTextField(rec, n);
        break;
      case 'TextView':
        updateTextView(rec, n, box);
        break;
      case 'Switch':
        rec.parts.sw.classList.toggle('on', !!n.on);
        el.dataset.on = n.on ? '1' : '0';
        break;
      case 'Slider': {
        const r = rec.parts.range;
        r.min = n.min;
        r.max = n.max;
        if (document.activeElement !== r) r.value = n.value;
        r.disabled = n.enabled === false;
        break;
      }
      case 'SegmentedControl':
        updateSegments(rec, n);
        break;
      case 'ProgressView':
        rec.parts.bar.firstChild.style.width = Math.max(0, Math.min(1, n.progress)) * 100 + '%';
        break;
      case 'ActivityIndicatorView': {
        const s = rec.parts.spin;
        s.style.display = n.animating ? '' : 'none';
        s.classList.toggle('large', n.style === 0);
        s.classList.toggle('gray', n.style === 2);
        const size = n.style === 0 ? 37 : 20;
        s.style.left = (w - size) / 2 + 'px';
        s.style.top = (h - size) / 2 + 'px';
        break;
      }
      case 'PickerView':
        updatePicker(rec, n);
        break;
      case 'DatePicker': {
        const d = rec.parts.date;
        const type = n.mode === 0 ? 'time' : n.mode === 1 ? 'date' : 'datetime-local';
        if (d.type !== type) d.type = type;
        if (document.activeElement !== d) {
          const t = new Date(n.date * 1000);
          const pad = (v) => String(v).padStart(2, '0');
          const date = `${t.getFullYear()}-${pad(t.getMonth() + 1)}-${pad(t.getDate())}`;
          const time = `${pad(t.getHours())}:${pad(t.getMinutes())}`;
          d.value = type === 'time' ? time : type === 'date' ? date : `${date}T${time}`;
        }
        break;
      }
      case 'TableView':
        el.classList.toggle('grouped', n.style === 1 && !n.background);
        break;
      case 'TableViewCell': {
        const table = parent && parent.kind === 'TableView' ? parent : null;
        el.classList.toggle('separator', !!table && table.separatorStyle === 1);
        if (table) el.style.borderBottomColor = cssColor(table.separatorColor);
        el.classList.toggle('selected', !!n.selected && n.selectionStyle !== 0);
        if (!n.background && !n.selected) el.style.backgroundColor = '';
        updateAccessory(rec, n);
        break;
      }
      case 'NavigationBar':
      case 'Toolbar':
        el.classList.toggle('black', n.barStyle === 1 || n.barStyle === 2);
        break;
      case 'HUD':
        updateHud(rec, n);
        break;
      case 'WebView':
        updateFrame(rec, n);
        break;
      default:
        break;
    }
  }

  function updateAccessory(rec, n) {
    let a = rec.parts.accessory;
    const type = n.accessoryType || 0;
    if (rec.accessoryType === type) return;
    rec.accessoryType = type;
    if (a) a.remove();
    rec.parts.accessory = null;
    if (!type) return;
    a = document.createElement('div');
    a.className = 'accessory ' + ({ 1: 'chevron', 2: 'detail', 3: 'check' }[type] || '');
    if (type === 2) a.textContent = '›';
    if (type === 3) a.textContent = '✓';
    rec.el.insertBefore(a, rec.kids);
    rec.parts.accessory = a;
  }

  function updateSegments(rec, n) {
    const key = JSON.stringify([n.segments, n.selectedSegment, n.enabled]);
    if (rec.key === key) return;
    rec.key = key;
    const holder = rec.parts.segs;
    holder.textContent = '';
    (n.segments || []).forEach((title, i) => {
      const s = document.createElement('div');
      s.className = 'segment' + (i === n.selectedSegment ? ' on' : '') + (n.enabled === false ? ' off' : '');
      s.textContent = title;
      s.dataset.index = i;
      s.addEventListener('pointerdown', (e) => e.stopPropagation());
      s.addEventListener('click', (e) => {
        e.stopPropagation();
        send({ type: 'segment', view: rec.id, index: i });
      });
      holder.appendChild(s);
    });
  }

  function updatePicker(rec, n) {
    const key = JSON.stringify(n.components);
    if (rec.key === key) return;
    rec.key = key;
    const holder = rec.parts.picker;
    holder.textContent = '';
    (n.components || []).forEach((c, ci) => {
      const sel = document.createElement('select');
      sel.className = 'wheel';
      sel.size = 5;
      c.rows.forEach((title, ri) => {
        const o = document.createElement('option');
        o.value = ri;
        o.textContent = title;
        sel.appendChild(o);
      });
      sel.value = c.selected;
      sel.addEventListener('pointerdown', (e) => e.stopPropagation());
      sel.addEventListener('change', () => send({ type: 'pick', view: rec.id, component: ci, row: Number(sel.value) }));
      holder.appendChild(sel);
    });
  }

  function updateHud(rec, n) {
    const [bx, by, bw, bh] = n.box;
    const box = rec.parts.box;
    rec.el.classList.toggle('dim', !!n.dimBackground);
    box.style.left = bx + 'px';
    box.style.top = by + 'px';
    box.style.width = bw + 'px';
    box.style.height = bh + 'px';
    const key = JSON.stringify([n.mode, n.box, n.labelText, n.detailsLines, n.progress]);
    if (rec.key === key) return;
    rec.key = key;
    box.textContent = '';
    const margin = 20;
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

  // ---- Text fields and text views: the app owns the text; typing goes as edits. ----
  function codePoints(s) { return Array.from(s); }

  function diff(before, after) {
    const a = codePoints(before), b = codePoints(after);
    let start = 0;
    while (start < a.length && start < b.length && a[start] === b[start]) start++;
    let ea = a.length, eb = b.length;
    while (ea > start && eb > start && a[ea - 1] === b[eb - 1]) { ea--; eb--; }
    return { start, remove: ea - start, insert: b.slice(start, eb).join('') };
  }

  let pointerInDevice = false;
  let programmaticFocus = false;

  function wireText(rec, input) {
    rec.value = '';
    rec.editSeq = 0;
    rec.composing = false;
    const edited = () => {
      if (rec.composing) return;
      const d = diff(rec.value, input.value);
      rec.value = input.value;
      if (d.remove === 0 && d.insert === '') return;
      rec.editSeq = send({ type: 'edit', view: rec.id, start: d.start, remove: d.remove, insert: d.insert });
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
      }
    });
    // A pointer in the device is a tap the app judges; focus by keyboard asks the app directly.
    input.addEventListener('focus', () => {
      if (!programmaticFocus && !pointerInDevice && !rec.editing) send({ type: 'focus', view: rec.id });
    });
    input.addEventListener('blur', () => {
      if (!programmaticFocus && !pointerInDevice && rec.editing) send({ type: 'blur', view: rec.id });
    });
  }

  function syncValue(rec, input, text) {
    // Edits still on their way win over an older text from the app.
    if (ack < rec.editSeq || rec.composing) return;
    if (input.value !== text) {
      const atEnd = input.selectionStart === input.value.length;
      input.value = text;
      if (atEnd && document.activeElement === input) input.setSelectionRange(text.length, text.length);
    }
    rec.value = text;
  }

  function updateTextField(rec, n) {
    const input = rec.parts.input;
    const type = n.secure ? 'password' : 'text';
    if (input.type !== type) input.type = type;
    input.placeholder = n.placeholder || '';
    input.disabled = n.enabled === false;
    applyFont(input, n.font);
    input.style.color = cssColor(n.textColor);
    input.style.textAlign = ['left', 'center', 'right', 'justify'][n.alignment] || 'left';
    input.classList.toggle('border-line', n.borderStyle === 1);
    input.classList.toggle('border-bezel', n.borderStyle === 2);
    input.classList.toggle('border-rounded', n.borderStyle === 3);
    syncValue(rec, input, n.text || '');
    rec.editing = !!n.editing;
    rec.el.dataset.text = n.secure ? '' : n.text || '';
  }

  function updateTextView(rec, n, box) {
    if (n.editable) {
      if (!rec.parts.input) {
        const t = document.createElement('textarea');
        t.className = 'native';
        t.spellcheck = false;
        wireText(rec, t);
        rec.el.insertBefore(t, rec.kids);
        rec.parts.input = t;
      }
      rec.parts.text.style.display = 'none';
      const t = rec.parts.input;
      applyFont(t, n.font);
      t.style.color = cssColor(n.textColor);
      t.style.textAlign = ['left', 'center', 'right', 'justify'][n.alignment] || 'left';
      syncValue(rec, t, n.text || '');
    } else {
      if (rec.parts.input) {
        rec.parts.input.remove();
        rec.parts.input = null;
      }
      rec.parts.text.style.display = '';
      const key = JSON.stringify([n.lines, n.font, n.textColor, n.alignment, box.w]);
      if (rec.key !== key) {
        rec.key = key;
        drawLines(rec.parts.text, n.lines || [], n.font, n.textColor, n.alignment, { x: 8, w: box.w - 16, h: box.h }, 8);
      }
    }
    rec.editing = !!n.editing;
    rec.el.dataset.text = n.text || '';
  }

  // The app says which field has the keyboard; the page's focus follows.
  function syncFocus() {
    let want = null;
    for (const rec of records.values()) if (rec.editing && rec.parts.input && !rec.el.closest('.hidden')) want = rec.parts.input;
    const active = document.activeElement;
    programmaticFocus = true;
    try {
      if (want && active !== want) want.focus({ preventScroll: true });
      if (!want && active && active.closest && active.closest('#screen') && (active.tagName === 'INPUT' || active.tagName === 'TEXTAREA') && active.type !== 'range') active.blur();
    } finally {
      programmaticFocus = false;
    }
  }

  // ---- Web views: an iframe each, whose own navigations go to the app first. ----
  function absolute(src) { return new URL(src, location.href).href; }

  function createFrame(rec, n) {
    rec.loadId = -1;
    rec.src = '';
    rec.scroll = [0, 0];
    // Made with the first tree that names its page, so that no blank document loads first.
  }

  function makeIframe(rec) {
    const f = document.createElement('iframe');
    f.className = 'page';
    f.dataset.view = rec.id;
    f.addEventListener('load', () => frameLoaded(rec));
    return f;
  }

  function updateFrame(rec, n) {
    rec.el.dataset.loadId = n.loadId;
    const src = n.src || '';
    if (n.loadId !== rec.loadId || src !== rec.src) {
      rec.loadId = n.loadId;
      rec.src = src;
      if (n.loadId === 0) {
        if (rec.iframe) try { rec.iframe.contentWindow.stop(); } catch (e) { /* gone */ }
      } else if (src) {
        rec.pendingLoad = n.loadId;
        rec.allow = absolute(src);
        if (!rec.iframe) {
          rec.iframe = makeIframe(rec);
          rec.iframe.src = src;
          rec.el.appendChild(rec.iframe);
        } else {
          rec.iframe.src = src;
        }
      }
    }
    if (rec.iframe) rec.iframe.style.background = cssColor(n.pageBackground) || '#fff';
    const so = n.scrollOffset || [0, 0];
    if (so[0] !== rec.scroll[0] || so[1] !== rec.scroll[1]) {
      rec.scroll = so;
      scrollFrame(rec);
    }
  }

  function scrollFrame(rec) {
    try {
      if (rec.iframe && rec.iframe.contentWindow) rec.iframe.contentWindow.scrollTo(rec.scroll[0], rec.scroll[1]);
    } catch (e) { /* another origin */ }
  }

  function navigationTypeOf(e) {
    if (e.formData) return 'form';
    if (e.navigationType === 'traverse') return 'back';
    if (e.navigationType === 'reload') return 'reload';
    return e.userInitiated ? 'link' : 'other';
  }

  function frameLoaded(rec) {
    const w = rec.iframe.contentWindow;
    let error = '';
    try {
      const marker = w.document.querySelector('meta[name="qbank-load-error"]');
      if (marker) error = marker.content || 'load failed';
    } catch (e) { /* another origin */ }
    rec.allow = null;
    // Each load is a new window: watch its navigations again.
    try {
      if (w.navigation) {
        w.navigation.addEventListener('navigate', (e) => {
          const url = e.destination.url;
          if (rec.allow && url === rec.allow) return;
          if (!e.cancelable) return;
          e.preventDefault();
          const u = new URL(url);
          const own = u.origin === location.origin;
          send({ type: 'navigate', view: rec.id, url: own ? u.pathname + u.search + u.hash : url, navigationType: navigationTypeOf(e) });
        });
      }
    } catch (e) { /* another origin: its navigations go unseen */ }
    try {
      watchFrameGestures(rec, w);
    } catch (e) { /* another origin */ }
    scrollFrame(rec);
    if (rec.pendingLoad) {
      const loadId = rec.pendingLoad;
      rec.pendingLoad = 0;
      send({ type: 'loaded', view: rec.id, loadId, error });
    }
  }

  // A script of the app in a web view's page: its value as text ('' for none or a failure).
  function runScript(w, script, nonce) {
    if (!nonce) {
      const r = w.eval(script);
      return r === undefined || r === null ? '' : String(r);
    }
    // Under the page's policy only scripts with its nonce run: the call becomes one.
    const d = w.document;
    const run = (text) => {
      const s = d.createElement('script');
      s.nonce = nonce;
      s.textContent = text;
      (d.head || d.documentElement).appendChild(s);
      s.remove();
    };
    w.__qbankParsed = false;
    w.__qbankResult = undefined;
    const expr = script.replace(/[\s;]+$/, '');
    run(`window.__qbankParsed = true; window.__qbankResult = (${expr}\n);`);
    if (!w.__qbankParsed) {
      // Statements rather than an expression: run them as they are; they give no value.
      run(script);
      return '';
    }
    const r = w.__qbankResult;
    w.__qbankResult = undefined;
    return r === undefined || r === null ? '' : String(r);
  }

  function evaluate(msg) {
    const rec = records.get(msg.view);
    let result = '';
    try {
      if (rec && rec.iframe && rec.iframe.contentWindow) result = runScript(rec.iframe.contentWindow, msg.script, msg.nonce);
    } catch (e) {
      result = '';
    }
    fetch('/script', {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ id: msg.id, result }), credentials: 'same-origin',
    }).catch(() => {});
  }

  // ---- The tree. ----
  function renderNode(n, parentNode, seen) {
    let rec = records.get(n.id);
    if (rec && rec.kind !== n.kind) {
      rec.el.remove();
      records.delete(n.id);
      rec = null;
    }
    if (!rec) {
      rec = create(n);
      records.set(n.id, rec);
    }
    seen.add(n.id);
    update(rec, n, parentNode);
    return rec;
  }

  // Top down, so that an element is in the document before its subviews move into it (an
  // iframe moves only between places in the document, keeping its page).
  function renderChildren(rec, n, seen) {
    const children = n.children || [];
    const recs = children.map((c) => renderNode(c, n, seen));
    placeChildren(rec.kids, recs.map((r) => r.el));
    children.forEach((c, i) => {
      if (recs[i].kids) renderChildren(recs[i], c, seen);
    });
  }

  // Puts the elements in order without taking any out of the document (an iframe taken out
  // would load again).
  function placeChildren(container, wanted) {
    for (let i = 0; i < wanted.length; i++) {
      const at = container.children[i] || null;
      if (at === wanted[i]) continue;
      if (wanted[i].isConnected && container.isConnected && container.moveBefore) {
        try {
          container.moveBefore(wanted[i], at);
          continue;
        } catch (e) { /* moved the plain way below */ }
      }
      container.insertBefore(wanted[i], at);
    }
  }

  function layoutDevice(screen) {
    screenSize = screen;
    deviceEl.style.width = screen.width + 'px';
    deviceEl.style.height = screen.height + 'px';
    const margin = 40;
    scale = Math.min((window.innerWidth - margin) / screen.width, (window.innerHeight - margin) / screen.height);
    scale = Math.max(0.25, Math.min(scale, 3));
    deviceEl.style.transform = `scale(${scale})`;
  }

  function render(msg) {
    tree = msg;
    ack = msg.ack;
    layoutDevice(msg.screen);
    const seen = new Set();
    const root = renderNode(msg.root, null, seen);
    if (root.el.parentNode !== screenEl) screenEl.appendChild(root.el);
    renderChildren(root, msg.root, seen);
    // Web views out of the window keep their iframes here, out of sight.
    placeChildren(keptEl, (msg.kept || []).map((n) => renderNode(n, null, seen).el));
    for (const [id, rec] of records) {
      if (!seen.has(id)) {
        rec.el.remove();
        records.delete(id);
      }
    }
    statusEl.hidden = !!msg.statusBar.hidden;
    statusEl.classList.toggle('dark', msg.statusBar.style !== 0);
    if (msg.keyboard) {
      const [x, y, w, h] = msg.keyboard;
      keyboardEl.hidden = false;
      Object.assign(keyboardEl.style, { left: x + 'px', top: y + 'px', width: w + 'px', height: h + 'px' });
    } else {
      keyboardEl.hidden = true;
    }
    syncFocus();
    document.body.dataset.ack = msg.ack;
  }

  // ---- Pointer input on the screen: taps, long presses, drags and swipes. ----
  function windowPoint(e) {
    const r = screenEl.getBoundingClientRect();
    return { x: (e.clientX - r.left) / scale, y: (e.clientY - r.top) / scale };
  }

  function scrollViewsAt(target) {
    const out = [];
    for (let el = target; el && el !== screenEl; el = el.parentElement) {
      const rec = el._rec;
      if (rec && (rec.kind === 'ScrollView' || rec.kind === 'TableView')) out.push(rec);
    }
    return out;
  }

  function canScroll(rec, dx, dy) {
    const n = findNode(rec.id);
    if (!n) return false;
    const [, , w, h] = n.frame;
    const [cw, ch] = n.contentSize || [0, 0];
    const horizontal = Math.abs(dx) > Math.abs(dy);
    return horizontal ? cw > w : ch > h || n.kind === 'TableView';
  }

  function findNode(id) {
    const stack = tree ? [tree.root] : [];
    while (stack.length) {
      const n = stack.pop();
      if (n.id === id) return n;
      if (n.children) stack.push(...n.children);
    }
    return null;
  }

  // One finger at a time: on the screen a press becomes a tap, a long press, a drag of the scroll
  // view under it or a swipe. In a web view's page the page takes its own taps; a sideways drag
  // there moves a scroll view around the web view (the pages of a paging view).
  let gesture = null;

  function startGesture(p, target, frame) {
    gesture = { start: p, last: p, target, frame, drag: null, samples: [], long: null, done: false, moved: false };
    if (frame) return;
    gesture.long = setTimeout(() => {
      if (gesture && !gesture.drag && !gesture.moved) {
        gesture.done = true;
        send({ type: 'longPress', x: p.x, y: p.y });
      }
    }, 500);
  }

  function moveGesture(p) {
    const g = gesture;
    if (!g || g.done) return;
    const dx = p.x - g.start.x, dy = p.y - g.start.y;
    if (!g.moved && Math.hypot(dx, dy) > 6) {
      g.moved = true;
      clearTimeout(g.long);
      const sideways = Math.abs(dx) > Math.abs(dy);
      const sv = g.frame && !sideways ? null : scrollViewsAt(g.target).find((r) => canScroll(r, dx, dy));
      if (sv) {
        g.drag = sv;
        if (g.frame) g.frame.grab();
        send({ type: 'drag', view: sv.id, phase: 'begin', x: g.start.x, y: g.start.y });
      }
    }
    if (g.drag) {
      const mx = p.x - g.last.x, my = p.y - g.last.y;
      // The finger moves the content; the offset moves the other way.
      send({ type: 'drag', view: g.drag.id, phase: 'move', dx: -mx, dy: -my });
      g.samples.push({ t: performance.now(), x: p.x, y: p.y });
      if (g.samples.length > 8) g.samples.shift();
    }
    g.last = p;
  }

  function endGesture(p) {
    const g = gesture;
    gesture = null;
    setTimeout(() => { pointerInDevice = false; }, 0);
    if (!g) return;
    clearTimeout(g.long);
    if (g.frame) g.frame.release(!!g.drag);
    if (g.done) return;
    if (g.drag) {
      let vx = 0, vy = 0;
      const s = g.samples;
      if (s.length >= 2) {
        const a = s[0], b = s[s.length - 1];
        const dt = (b.t - a.t) / 1000;
        if (dt > 0 && performance.now() - b.t < 100) {
          vx = -(b.x - a.x) / dt;
          vy = -(b.y - a.y) / dt;
        }
      }
      send({ type: 'drag', view: g.drag.id, phase: 'end', vx, vy });
      return;
    }
    if (g.frame) return;
    if (g.moved) {
      const dx = p.x - g.start.x, dy = p.y - g.start.y;
      if (Math.max(Math.abs(dx), Math.abs(dy)) > 30) {
        const direction = Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? 'right' : 'left') : (dy > 0 ? 'down' : 'up');
        send({ type: 'swipe', x: g.start.x, y: g.start.y, direction });
      }
      return;
    }
    send({ type: 'tap', x: g.start.x, y: g.start.y });
  }

  function cancelGesture() {
    if (gesture && gesture.drag) send({ type: 'drag', view: gesture.drag.id, phase: 'end', vx: 0, vy: 0 });
    if (gesture) clearTimeout(gesture.long);
    if (gesture && gesture.frame) gesture.frame.release(false);
    gesture = null;
    pointerInDevice = false;
  }

  screenEl.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    pointerInDevice = true;
    // Sliders, pickers and segments send their own events.
    if (e.target.closest('input[type=range], select, .segments')) return;
    startGesture(windowPoint(e), e.target, null);
  });
  window.addEventListener('pointerup', () => setTimeout(() => { pointerInDevice = false; }, 0), true);
  window.addEventListener('pointermove', (e) => moveGesture(windowPoint(e)));
  window.addEventListener('pointerup', (e) => endGesture(windowPoint(e)));
  window.addEventListener('pointercancel', cancelGesture);

  // The same for the pointer inside a web view's page (a new document after every load).
  function watchFrameGestures(rec, w) {
    const d = w.document;
    const point = (e) => {
      const r = rec.iframe.getBoundingClientRect();
      return windowPoint({ clientX: r.left + e.clientX * scale, clientY: r.top + e.clientY * scale });
    };
    let suppressClick = false;
    d.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      const root = d.documentElement;
      startGesture(point(e), rec.el, {
        grab() {
          // The page neither selects text nor sees the drag as its own.
          root.setPointerCapture(e.pointerId);
          root.style.userSelect = 'none';
          if (w.getSelection) w.getSelection().removeAllRanges();
        },
        release(dragged) {
          root.style.userSelect = '';
          suppressClick = dragged;
        },
      });
    }, true);
    d.addEventListener('pointermove', (e) => moveGesture(point(e)), true);
    d.addEventListener('pointerup', (e) => endGesture(point(e)), true);
    d.addEventListener('pointercancel', cancelGesture, true);
    d.addEventListener('click', (e) => {
      if (!suppressClick) return;
      suppressClick = false;
      e.preventDefault();
      e.stopPropagation();
    }, true);
  }

  // The wheel scrolls like a short drag.
  let wheel = null;
  screenEl.addEventListener('wheel', (e) => {
    if (e.target.closest('textarea, select')) return;
    e.preventDefault();
    const dx = e.deltaX / scale, dy = e.deltaY / scale;
    if (!wheel) {
      const sv = scrollViewsAt(e.target).find((r) => canScroll(r, dx, dy));
      if (!sv) return;
      wheel = { sv, timer: 0 };
      const p = windowPoint(e);
      send({ type: 'drag', view: sv.id, phase: 'begin', x: p.x, y: p.y });
    }
    send({ type: 'drag', view: wheel.sv.id, phase: 'move', dx, dy });
    clearTimeout(wheel.timer);
    wheel.timer = setTimeout(() => {
      send({ type: 'drag', view: wheel.sv.id, phase: 'end', vx: 0, vy: 0 });
      wheel = null;
    }, 150);
  }, { passive: false });

  // The keyboard area takes taps, as the phone's keyboard covers what is under it.
  keyboardEl.addEventListener('pointerdown', (e) => e.stopPropagation());

  window.addEventListener('resize', () => { if (tree) layoutDevice(screenSize); });

  function tick() {
    const d = new Date();
    clockEl.textContent = `${d.getHours()}:${String(d.getMinutes()).padStart(2, '0')}`;
  }
  tick();
  setInterval(tick, 10000);

  function notice(text, link) {
    noticeEl.textContent = text;
    if (link) {
      const a = document.createElement('a');
      a.href = link;
      a.target = '_blank';
      a.rel = 'noopener noreferrer';
      a.textContent = link;
      noticeEl.append(' ', a);
    }
    noticeEl.hidden = !text;
  }

  // ---- The app's events. ----
  const events = new EventSource('/events');
  events.addEventListener('tree', (e) => {
    notice('');
    render(JSON.parse(e.data));
    document.body.dataset.ready = '1';
  });
  events.addEventListener('eval', (e) => evaluate(JSON.parse(e.data)));
  events.addEventListener('openURL', (e) => {
    const { url } = JSON.parse(e.data);
    const w = window.open(url, '_blank', 'noopener,noreferrer');
    if (!w) notice('The app opens:', url);
  });
  events.addEventListener('bye', () => {
    events.close();
    notice('The app is open in another tab. Reload to use it here.');
  });
  events.addEventListener('error', () => {
    if (events.readyState === EventSource.CLOSED) notice('The app has stopped. Start it again and open the address it prints.');
    else notice('Reconnecting to the app…');
  });
})();
