// A web view: an iframe of its page (frames.js); it has no subviews of its own in the page. The
// app's script calls run in its page.
export { createFrame as create, updateFrame as update, evaluate } from '../frames.js';
export const leaf = true;
