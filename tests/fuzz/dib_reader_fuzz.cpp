// libFuzzer target for the clipboard DIB reader: whatever the bytes, parsing
// and decoding must stay inside the block. Built by tools/fuzz.
#include "image/pure/dib_reader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so the sanitizer sees any read past the end.
  std::vector<uint8_t> block(data, data + size);
  DibLayout layout{};
  if (ParseDib(block.data(), block.size(), &layout) != DIB_OK) return 0;
  if (layout.colour_count > 256 || layout.width < 1 || layout.height < 1) abort();
  uint32_t colours[256];
  ReadDibColours(block.data(), layout, colours);
  std::vector<uint32_t> pixels(size_t(layout.width) * size_t(layout.height));
  DecodeDib(block.data(), layout, pixels.data());
  return 0;
}
