#pragma once
// The files the readers must refuse, or take in part, made by code: one
// table for the reader's tests, the window's three loaders and zorn-cli.

#include <cstdint>
#include <string>
#include <vector>

namespace zorn::test {

enum class Verdict {
  Refused,   // unusable: a message with the reason, nothing changes
  TooLarge,  // a well-formed header beyond 2048 x 1536: nothing is taken
  Taken,     // the picture is taken
};

struct UnusableFile {
  const char* name;  // also a file name
  std::vector<std::uint8_t> bytes;
  // Part of the reason given for a refusal; for a file taken, empty.
  const char* reasonPart;
  // As a picture (a frame, a depth map, or by the BMP reader alone), and by
  // the 3Dbmp loader, which reads the depth trailer too.
  Verdict picture;
  Verdict picture3D;
};

// The taken ones are 6 x 5, the size of none of the other tables' frames.
std::vector<UnusableFile> UnusableFiles();

}  // namespace zorn::test
