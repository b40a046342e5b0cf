// The app's sounds: one hidden <audio> element plays the sound the app names by number
// (/audio/<id>) and pauses when the app stops it. The click that asked for the sound (the read
// button) is the gesture the browser's autoplay rule wants.
const player = document.createElement('audio');
player.hidden = true;
player.preload = 'auto';
player.dataset.testid = 'audio';
player.addEventListener('playing', () => { player.dataset.playing = '1'; });
for (const name of ['pause', 'ended', 'error']) player.addEventListener(name, () => { player.dataset.playing = '0'; });
document.body.appendChild(player);

let current = 0;

export function audio({ op, id }) {
  id = Number(id);
  if (!Number.isSafeInteger(id) || id <= 0) return;
  if (op === 'play') {
    current = id;
    player.dataset.id = String(id);
    player.src = `/audio/${id}`;
    player.play().catch(() => { player.dataset.playing = '0'; });
  } else if (op === 'stop' && id === current) {
    player.pause();
  }
}
