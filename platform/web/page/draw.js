// Drawing helpers the view kinds share: colours and pictures.
export function cssColor(c) {
  if (!c) return '';
  if (typeof c === 'string') return c;
  return '';
}

// The server names each picture by its content.
export function imageUrl(img) { return (img && img.src) || ''; }

// A picture stretched over a box; cap insets keep its edges (border-image).
export function drawPicture(el, img, contentMode) {
  if (!img || !img.src) {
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
