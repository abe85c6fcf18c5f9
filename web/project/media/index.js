// Media processing of uploads: image sizes and thumbnails, square crops,
// waveforms, video metadata and thumbnails, and the kind of an upload.
export * from './geometry.js';
export * from './frameSampling.js';
export * from './uploadKind.js';
export * from './waveform.js';
export * from './images.js';
export * from './imageHeader.js';
export * from './video.js';
