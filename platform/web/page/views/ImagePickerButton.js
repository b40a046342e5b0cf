// A photo picker's button: a real file chooser lies over it, so the click itself opens the
// browser's chooser. The file chosen goes to the app by POST /pick/<view id>; a chooser closed
// without a file is told to the app as input.
import { postFile, send } from '../input.js';
import * as Button from './Button.js';

export function create(rec, n, part) {
  Button.create(rec, n, part);
  const input = part('chooser', 'input');
  input.type = 'file';
  input.addEventListener('change', () => {
    const file = input.files && input.files[0];
    input.value = '';
    if (file) postFile(`/pick/${rec.id}`, file);
  });
  input.addEventListener('cancel', () => send({ type: 'chooserCancel', view: rec.id }));
  rec.parts.chooser = input;
}

export function update(rec, n, ctx) {
  Button.update(rec, n, ctx);
  rec.parts.chooser.accept = n.accept || '';
  rec.parts.chooser.disabled = n.enabled === false;
}
