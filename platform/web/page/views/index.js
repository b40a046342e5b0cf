// The view kinds the page draws beyond a plain box: kind -> {create(rec, node, part), update(rec,
// node, {parent, box}), leaf (no subviews), scrolls}. Kinds not listed (plain views, alerts,
// sheets) are boxes with subviews, styled by their kind's class. The kinds of the first screens (the
// home screen, the first start's choice) come with the page; the others (later.js) come together
// when a tree first names one of them, or once the first screen is out, so that the first screen
// waits for no code it does not draw.
import * as Bar from './Bar.js';
import * as Button from './Button.js';
import * as ImageView from './ImageView.js';
import * as Label from './Label.js';
import * as ScrollView from './ScrollView.js';
import * as TableView from './TableView.js';
import * as TableViewCell from './TableViewCell.js';
import * as TextField from './TextField.js';
import * as TextView from './TextView.js';

// The kinds loaded so far.
export const kinds = {
  Button, ImageView, Label, ScrollView, TableView, TableViewCell, TextField, TextView,
  NavigationBar: Bar, Toolbar: Bar,
};

// What later.js holds.
const later = new Set(['ActivityIndicatorView', 'DatePicker', 'HUD', 'ImageCropView', 'ImagePickerButton', 'MovieView',
  'PickerView', 'ProgressView', 'SegmentedControl', 'Slider', 'Switch', 'WebView']);
let loading = null;

function loadLater() {
  // Should it fail, its kinds are drawn as plain boxes.
  loading ||= import('./later.js').then((m) => { Object.assign(kinds, m); },
    (e) => console.error('qbank: the page\'s later view kinds did not load', e));
  return loading;
}

// Null when every kind named is here; else a promise that settles once they have loaded.
export function loadKinds(names) {
  for (const k of names) if (later.has(k) && !kinds[k]) return loadLater();
  return null;
}

export function loadAllKinds() { return loadLater(); }
