// The view kinds no first screen draws, loaded together when a tree first names one of them
// (index.js).
export * as ActivityIndicatorView from './ActivityIndicatorView.js';
export * as DatePicker from './DatePicker.js';
export * as HUD from './HUD.js';
export * as ImageCropView from './ImageCropView.js';
export * as ImagePickerButton from './ImagePickerButton.js';
export * as MovieView from './MovieView.js';
export * as PickerView from './PickerView.js';
export * as ProgressView from './ProgressView.js';
export * as SegmentedControl from './SegmentedControl.js';
export * as Slider from './Slider.js';
export * as Switch from './Switch.js';
export * as WebView from './WebView.js';
