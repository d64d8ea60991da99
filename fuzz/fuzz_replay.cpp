// The replay reader on arbitrary bytes: it must answer without crashing,
// reading out of bounds or taking unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "replay/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plodix::Replay replay;
  std::string error;
  plodix::DecodeReplay(data, size, &replay, &error);
  return 0;
}
