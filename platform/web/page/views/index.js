// The view kinds the page draws beyond a plain box: kind -> {create(rec, node, part), update(rec,
// node, {parent, box}), leaf (no subviews)}. Kinds not listed (plain views, alerts, sheets)
// are boxes with subviews, styled by their kind's class.
import * as ActivityIndicatorView from './ActivityIndicatorView.js';
import * as Bar from './Bar.js';
import * as Button from './Button.js';
import * as DatePicker from './DatePicker.js';
import * as HUD from './HUD.js';
import * as ImageCropView from './ImageCropView.js';
import * as ImagePickerButton from './ImagePickerButton.js';
import * as ImageView from './ImageView.js';
import * as Label from './Label.js';
import * as MovieView from './MovieView.js';
import * as PickerView from './PickerView.js';
import * as ProgressView from './ProgressView.js';
import * as ScrollView from './ScrollView.js';
import * as SegmentedControl from './SegmentedControl.js';
import * as Slider from './Slider.js';
import * as Switch from './Switch.js';
import * as TableView from './TableView.js';
import * as TableViewCell from './TableViewCell.js';
import * as TextField from './TextField.js';
import * as TextView from './TextView.js';
import * as WebView from './WebView.js';

export const kinds = {
  ActivityIndicatorView, Button, DatePicker, HUD, ImageCropView, ImagePickerButton, ImageView, Label, MovieView, PickerView, ProgressView,
  ScrollView,
  SegmentedControl, Slider, Switch, TableView, TableViewCell, TextField, TextView, WebView,
  NavigationBar: Bar, Toolbar: Bar,
};
