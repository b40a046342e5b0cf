// The bridge of an isolated page. The UI server adds it, called with the UI page's origin, to every
// page it serves in a sandboxed frame of an opaque origin: such a page can neither read the UI
// page nor reach the app's server, so what it does goes to the renderer as messages (its link and
// form navigations, the answers to the app's script calls, the finger on it, where it has
// scrolled), and the renderer's scrolls, content inset and script calls come back the same way. The renderer checks that each message came
// from this frame; the page's own script may send them too, and gets no more than a user would.
(function (parentOrigin) {
  'use strict';
  const parentWindow = window.parent;
  if (!parentWindow || parentWindow === window) return;
  const post = (message) => parentWindow.postMessage(message, parentOrigin);

  // The finger: the renderer decides whether it drags a scroll view around the page.
  let pointerId = null;
  let grabbed = false;
  let suppressClick = false;
  const root = document.documentElement;
  const forward = (phase) => (e) => {
    if (phase === 'down') {
      if (e.button !== 0) return;
      pointerId = e.pointerId;
      grabbed = false;
    }
    post({ type: 'pointer', phase, x: e.clientX, y: e.clientY });
    if (phase === 'up' || phase === 'cancel') {
      suppressClick = grabbed;
      grabbed = false;
      root.style.userSelect = '';
    }
  };
  window.addEventListener('pointerdown', forward('down'), true);
  window.addEventListener('pointermove', forward('move'), true);
  window.addEventListener('pointerup', forward('up'), true);
  window.addEventListener('pointercancel', forward('cancel'), true);
  // A finger has no drag and drop: a picture or text dragged would end the pointer's events.
  window.addEventListener('dragstart', (e) => e.preventDefault(), true);
  // A drag is no click on what it started on.
  window.addEventListener('click', (e) => {
    if (!suppressClick) return;
    suppressClick = false;
    e.preventDefault();
    e.stopImmediatePropagation();
  }, true);

  // Links and forms ask the app, whose web view loads what its delegate allows.
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || !(e.target instanceof Element)) return;
    const link = e.target.closest('a[href], area[href]');
    if (!link || /^javascript:/i.test(link.href)) return;
    e.preventDefault();
    post({ type: 'navigate', url: link.href, navigationType: 'link' });
  });
  window.addEventListener('submit', (e) => {
    if (e.defaultPrevented || !(e.target instanceof HTMLFormElement)) return;
    const form = e.target;
    e.preventDefault();
    let url = form.action;
    if ((form.method || 'get').toLowerCase() === 'get') {
      const u = new URL(url);
      u.search = new URLSearchParams(new FormData(form)).toString();
      url = u.href;
    }
    post({ type: 'navigate', url, navigationType: 'form' });
  });

  window.addEventListener('message', (e) => {
    if (e.source !== parentWindow || e.origin !== parentOrigin || !e.data) return;
    const m = e.data;
    if (m.type === 'eval') {
      let result = '';
      try {
        const value = (0, eval)(String(m.script));
        result = value === undefined || value === null ? '' : String(value);
      } catch (err) {
        result = '';
      }
      post({ type: 'evalResult', id: m.id, result });
    } else if (m.type === 'scroll') {
      window.scrollTo(Number(m.x) || 0, Number(m.y) || 0);
    } else if (m.type === 'scrolling') {
      // Scrolling switched off: no scroll bars, no scrolling by the user; the app's scrolls still move it.
      if (m.on) root.style.removeProperty('overflow');
      else root.style.setProperty('overflow', 'hidden', 'important');
    } else if (m.type === 'inset') {
      // Room around the content, inside the scrolling: the root's padding.
      for (const side of ['top', 'left', 'bottom', 'right']) {
        const v = Number(m[side]) || 0;
        if (v) root.style.setProperty('padding-' + side, v + 'px', 'important');
        else root.style.removeProperty('padding-' + side);
      }
    } else if (m.type === 'grab') {
      // The renderer drags a scroll view: the page neither selects text nor sees a click.
      grabbed = true;
      try {
        if (pointerId !== null) root.setPointerCapture(pointerId);
      } catch (err) { /* the finger is already up */ }
      root.style.userSelect = 'none';
      if (window.getSelection) window.getSelection().removeAllRanges();
    }
  });

  // Where the page stands and how far its content reaches, once a frame at most.
  let scrollPending = 0;
  const reportScroll = () => {
    scrollPending = 0;
    post({ type: 'scrolled', x: window.scrollX, y: window.scrollY, width: root.scrollWidth, height: root.scrollHeight });
  };
  const scrolled = () => { if (!scrollPending) scrollPending = requestAnimationFrame(reportScroll); };
  window.addEventListener('scroll', scrolled, { passive: true });
  const sizes = new ResizeObserver(scrolled);
  sizes.observe(root);

  document.addEventListener('DOMContentLoaded', () => {
    if (document.body) sizes.observe(document.body);
    const marker = document.querySelector('meta[name="qbank-load-error"]');
    post({ type: 'ready', error: marker ? marker.content || 'load failed' : '' });
  });
})
