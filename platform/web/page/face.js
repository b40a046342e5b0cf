// The faces of the page's texts: one per font file the app measured with. The face of the
// screens' texts, which the page's own HTML names, is started as this module runs: the module is
// an entry of its own, loaded async by device.html, so it runs before the page's other modules
// are even parsed, and a browser that does not find the installed face asks for the served file
// at once. The device's own texts (the clock, the keyboard's hint, the notices) use it too.
const faces = new Map();

// A font file's face, made once: where the app says this machine has that very face installed
// ("local", its name there), the browser takes it from there, as the served copy of a file on a
// new port each start is never in its cache; the served file stays the fallback, asked for only
// when the browser does not find that face. The family list, with the fallbacks after it.
export function faceFamily(file, local) {
  let fam = faces.get(file);
  if (!fam) {
    fam = 'qb-' + file.replace(/[^A-Za-z0-9]/g, '-');
    faces.set(file, fam);
    const served = `url(/fonts/${encodeURIComponent(file)})`;
    const installed = typeof local === 'string' && /^[A-Za-z0-9 ._-]+$/.test(local) ? `local("${local}"), ` : '';
    const face = new FontFace(fam, installed + served);
    document.fonts.add(face);
    face.load().catch(() => {});
  }
  return `"${fam}", "WenQuanYi Micro Hei", sans-serif`;
}

const named = document.querySelector('meta[name="qbank-text-face"]');
if (named && named.dataset.file) {
  document.documentElement.style.setProperty('--text-face', faceFamily(named.dataset.file, named.dataset.local));
}
