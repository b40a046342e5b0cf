// A web view: an iframe of its page (frames.js); it has no subviews of its own in the page.
export { createFrame as create, updateFrame as update } from '../frames.js';
export const leaf = true;
