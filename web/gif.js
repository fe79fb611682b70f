// The page's GIF capture: the frames a run presents, as an animated, looping GIF timed as at
// 70 Hz. It keeps the rules of the native GIF capture (platform/capture/gif_recorder.cpp), so
// that both give the same pictures with the same delays: a frame identical to the one before
// lengthens it, a frame that would last less than the shortest delay is left out unless it is the
// last. Debian's emscripten cannot build giflib for the page, so gifenc writes the file.
import {GIFEncoder} from './gifenc.js';

const Width = 320;
const Height = 200;

// The shortest delay a GIF viewer honours, in hundredths of a second.
export const MinimumDelay = 2;

// A GIF delay has 16 bits; a still picture longer than this is split into several frames.
const LongestDelay = 60000;

// Width over height of a mode-13h pixel on a 4:3 monitor, 5:6, as GIF's (ratio * 64 - 15); its
// place in the file is the last byte of the screen descriptor.
const PixelAspectByte = 38;
const PixelAspectAt = 12;

// Frames are drawn over the one before, which they cover whole.
const DisposeDoNot = 1;

// When frame n (from 0) of a run at 70 Hz starts, in hundredths of a second: n / 70 seconds
// rounded to the nearest hundredth, from the frame number alone, so never drifting.
export function hundredths(frame) {
  return Math.floor((frame * 20 + 7) / 14);
}

// A 6-bit DAC component widened to 8 bits: 0 stays 0, 63 becomes 255.
function widen(dac) {
  return (dac << 2) | (dac >> 4);
}

// Whether two byte arrays of the same length, a multiple of 4, hold the same bytes.
function sameBytes(a, b) {
  const words = a.length >> 2;
  const left = new Uint32Array(a.buffer, a.byteOffset, words);
  const right = new Uint32Array(b.buffer, b.byteOffset, words);
  for (let i = 0; i < words; ++i) if (left[i] !== right[i]) return false;
  return true;
}

// A frame and its palette, copied, so that they stay as they were given.
function picture(frame, palette) {
  return {frame: frame.slice(), palette: palette.slice()};
}

export class GifRecording {
  constructor() {
    this.encoder = GIFEncoder({auto: false});
    this.encoder.writeHeader();
    this.count = 0;  // frames recorded
    this.written = 0;  // frames encoded
    // The last frame in the file, not encoded until its delay is final: picture, start, delay.
    this.held = null;
    // The last frame recorded, when it was left out for coming too soon.
    this.leftOut = null;
  }

  // The number of frames recorded so far.
  get frames() {
    return this.count;
  }

  // Frame n is on the screen from hundredths(n) until hundredths(n + 1). It goes into the file at
  // the first hundredth of that time at which the last frame in the file has lasted the shortest
  // delay; if there is none, it is left out, unless it turns out to be the last. frame: the
  // 64,000 palette indices; palette: 768 bytes of 6-bit DAC values.
  record(frame, palette) {
    const start = hundredths(this.count++);
    const end = hundredths(this.count);
    const held = this.held;
    const same = held !== null && sameBytes(frame, held.frame) && sameBytes(palette, held.palette);
    const earliest = held ? Math.max(start, held.start + MinimumDelay) : start;
    const tooLong = same && start - held.start > LongestDelay;
    if ((!same || tooLong) && earliest < end) {
      if (held) {
        held.delay = earliest - held.start;
        this.encode(held);
      }
      this.held = {...picture(frame, palette), start: earliest,
                   delay: Math.max(MinimumDelay, end - earliest)};
      this.leftOut = null;
      return;
    }
    this.leftOut = same ? null : picture(frame, palette);
    held.delay = Math.max(MinimumDelay, end - held.start);
  }

  // The finished file, with a final frame that was left out; null when no frame was recorded.
  finish() {
    if (!this.held) return null;
    if (this.leftOut) {
      // The final picture belongs in the file even when it came too soon after the one before.
      this.held.delay = MinimumDelay;
      this.encode(this.held);
      const start = this.held.start + MinimumDelay;
      this.held = {...this.leftOut, start,
                   delay: Math.max(MinimumDelay, hundredths(this.count) - start)};
      this.leftOut = null;
    }
    this.encode(this.held);
    this.held = null;
    this.encoder.finish();
    const bytes = this.encoder.bytes();
    bytes[PixelAspectAt] = PixelAspectByte;
    return bytes;
  }

  // One frame into the file, in its own palette; the first also starts the screen of 320x200,
  // in that palette, and the loop for ever.
  encode({frame, palette, delay}) {
    const colours = [];
    for (let i = 0; i < 256; ++i) {
      colours.push([widen(palette[i * 3]), widen(palette[i * 3 + 1]), widen(palette[i * 3 + 2])]);
    }
    // gifenc takes the delay in milliseconds and writes it in hundredths.
    this.encoder.writeFrame(frame, Width, Height, {
      first: this.written === 0, palette: colours, delay: delay * 10, repeat: 0,
      dispose: DisposeDoNot,
    });
    ++this.written;
  }
}
