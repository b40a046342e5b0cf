// Input to the app: one POST at a time, so the app gets events in the order they happened. Each
// names this tab: once another tab has taken the app over, this one's input no longer counts.
export const tab = Array.from(crypto.getRandomValues(new Uint8Array(16)), (b) => b.toString(16).padStart(2, '0')).join('');

let seq = 0;
const outbox = [];
let sending = false;

// Queues an event; consecutive moves of one drag fold into one, and so do a page's scroll reports
// (the newest holds). Gives the event's sequence number.
export function send(event) {
  const last = outbox[outbox.length - 1];
  if (event.type === 'drag' && event.phase === 'move' && last && last.type === 'drag' &&
      last.phase === 'move' && last.view === event.view) {
    last.dx += event.dx;
    last.dy += event.dy;
    return last.seq;
  }
  if (event.type === 'pageScroll' && last && last.type === 'pageScroll' && last.view === event.view) {
    Object.assign(last, event, { seq: last.seq });
    return last.seq;
  }
  event.seq = ++seq;
  // Tests wait until the app has applied everything sent (the tree's "ack" reaches this).
  document.body.dataset.sent = seq;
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
      body: JSON.stringify({ tab, events: batch }), credentials: 'same-origin',
    });
  } catch (e) {
    // The app is gone; the notice says so.
  }
  sending = false;
  flush();
}

// The answer to a script call of the app.
export function answerScript(id, result) {
  fetch('/script', {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ tab, id, result }), credentials: 'same-origin',
  }).catch(() => {});
}

// A file the user chose in a picker's chooser: its bytes go to the app as the body, once.
export async function postFile(path, file) {
  try {
    await fetch(`${path}?tab=${tab}`, {
      method: 'POST', headers: { 'Content-Type': file.type || 'application/octet-stream' },
      body: file, credentials: 'same-origin',
    });
  } catch (e) {
    // The app is gone; the notice says so.
  }
}
