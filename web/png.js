// A frame as an indexed PNG, the way the native PNG capture writes it: 320x200, 8 bits a pixel,
// the frame's own palette widened from the DAC's 6 bits, each pixel its palette index. The
// browser's CompressionStream does the zlib part.
'use strict';

const FacetorPng = (() => {
  const Width = 320;
  const Height = 200;

  const crcTable = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c >>> 0;
  }

  // The CRC-32 of a chunk's type and data, as the chunk's last four bytes carry it.
  function crc32(bytes) {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  // One chunk: length, type, data, CRC.
  function chunk(type, data) {
    const bytes = new Uint8Array(12 + data.length);
    const view = new DataView(bytes.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; ++i) bytes[4 + i] = type.charCodeAt(i);
    bytes.set(data, 8);
    view.setUint32(8 + data.length, crc32(bytes.subarray(4, 8 + data.length)));
    return bytes;
  }

  async function zlib(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // frame: the 64,000 palette indices; palette: 768 bytes of 6-bit DAC values. Gives the PNG.
  async function encode(frame, palette) {
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, Width);
    view.setUint32(4, Height);
    header[8] = 8;  // bits a pixel
    header[9] = 3;  // indexed colour
    const colours = palette.map((dac) => (dac << 2) | (dac >> 4));
    // Each row starts with its filter type, 0: the indices as they are.
    const rows = new Uint8Array(Height * (Width + 1));
    for (let y = 0; y < Height; ++y)
      rows.set(frame.subarray(y * Width, (y + 1) * Width), y * (Width + 1) + 1);
    const signature = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    return new Blob([signature, chunk('IHDR', header), chunk('PLTE', colours),
                     chunk('IDAT', await zlib(rows)), chunk('IEND', new Uint8Array(0))],
                    {type: 'image/png'});
  }

  return {encode};
})();
