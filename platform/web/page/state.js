// What the page's modules share: the views drawn (by view id), the last tree, the device's scale.
export const page = {
  records: new Map(),   // view id -> record {id, kind, el, kids, parts, ...}
  tree: null,           // the last tree message
  scale: 1,
  ack: 0,               // the last input the app has applied
  pointerInDevice: false,
  tapSeq: 0,            // the last tap sent: until the app has applied it, the browser's focus stands
};

// A node of the last tree by view id.
export function findNode(id) {
  const stack = page.tree ? [page.tree.root] : [];
  while (stack.length) {
    const n = stack.pop();
    if (n.id === id) return n;
    if (n.children) stack.push(...n.children);
  }
  return null;
}
