// The font loader on arbitrary bytes, packed with gzip (the seeds and the dictionary lead
// there) or not: it must refuse or accept, never read past the data nor unpack past its
// bound, and say why in one line when it refuses.

#include <cstdint>
#include <cstdlib>

#include "platform/PsfFont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FontLoadResult result = ParsePsfFont(data, size);
  if (result.Ok != result.Error.empty()) std::abort();
  if (result.Error.find('\n') != std::string::npos) std::abort();
  return 0;
}
