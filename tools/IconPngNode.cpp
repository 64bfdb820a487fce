/*
 * Both pointers reach JavaScript as offsets into the wasm heap, where the pixels are read in
 * place, alpha is dropped and the filtered rows fill one buffer before a synchronous write. No
 * length is passed along, so rgba must hold size * size * 4 bytes.
 */
#include <emscripten.h>

#include "IconPng.h"

// The PNG's chunks by hand around Node's own deflate: RGB (the icon is opaque), each row
// filtered by its neighbours' differences (Paeth), at the strongest compression. (JavaScript,
// which clang-format would take for C++.)
// clang-format off
EM_JS(int, JsWritePng, (const char* path, const std::uint8_t* rgba, int size), {
  const fs = require('fs');
  const zlib = require('zlib');
  const pixels = HEAPU8.subarray(rgba, rgba + size * size * 4);
  const stride = size * 3;
  const raw = Buffer.alloc((stride + 1) * size);
  const at = (x, y, c) => (x < 0 || y < 0 ? 0 : pixels[(y * size + x) * 4 + c]);
  for (let y = 0; y < size; ++y) {
    // The filter type leads its row, so a row takes stride + 1 bytes.
    raw[y * (stride + 1)] = 4;
    for (let x = 0; x < size; ++x) {
      for (let c = 0; c < 3; ++c) {
        const a = at(x - 1, y, c), b = at(x, y - 1, c), d = at(x - 1, y - 1, c);
        const p = a + b - d;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pd = Math.abs(p - d);
        // Ties go to left, then above, then upper left, as in the decoder: 10, 20 and 10 give p =
        // 20 and distances 10, 0 and 10, so 20 is predicted.
        const predicted = pa <= pb && pa <= pd ? a : pb <= pd ? b : d;
        // The difference wraps modulo 256, which the decoder's addition undoes: 3 less 20 is
        // stored as 239.
        raw[y * (stride + 1) + 1 + x * 3 + c] = (at(x, y, c) - predicted) & 255;
      }
    }
  }
  const table = Array.from({ length: 256 }, (_, n) => {
    for (let k = 0; k < 8; ++k) n = n & 1 ? 0xedb88320 ^ (n >>> 1) : n >>> 1;
    return n >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = table[(c ^ byte) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits a sample
  header[9] = 2;  // RGB
  try {
    // The arguments are built before the file is opened, so a failed compression leaves an
    // existing file untouched.
    fs.writeFileSync(UTF8ToString(path), Buffer.concat([
      Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
      chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]));
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

bool WriteIconPng(const std::string& path, const std::vector<std::uint8_t>& rgba, int size) {
  return JsWritePng(path.c_str(), rgba.data(), size) != 0;
}
