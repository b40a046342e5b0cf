// A navigation bar or a toolbar: the bar's style; its buttons and title are subviews.
export function create() {}

export function update(rec, n) {
  rec.el.classList.toggle('black', n.barStyle === 1 || n.barStyle === 2);
}
