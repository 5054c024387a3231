// Writes the fuzzer's hand-made seed pictures into the directory given as the argument, or
// with --run-length one small file that declares a large picture into the file given.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bmp_writer.h"

int main(int argc, char** argv) {
  // A kilobyte of run-length data that declares 1024 x 1024 pixels, which take megabytes once
  // decoded: for the check that a run stopped on a finding leaves nothing behind.
  if (argc == 3 && std::string(argv[1]) == "--run-length") {
    return bmp::WriteFile(argv[2], bmp::EncodeRunLength(8, 1024, 1024)) ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY | --run-length FILE\n", argv[0]);
    return 2;
  }
  const std::string directory = argv[1];
  std::vector<bmp::Rgb> picture;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      picture.push_back(bmp::Rgb{static_cast<uint8_t>(x * 36), static_cast<uint8_t>(y * 60),
                                 static_cast<uint8_t>((x ^ y) * 30)});
    }
  }
  struct Seed {
    const char* name;
    int32_t width;
    int32_t height;
    int bits;
    bool topDown;
  };
  const Seed seeds[] = {
      {"hand24.bmp", 7, 5, 24, false},     {"hand24-topdown.bmp", 7, 5, 24, true},
      {"hand32.bmp", 7, 5, 32, false},     {"hand32-topdown.bmp", 7, 5, 32, true},
      {"hand24-1x1.bmp", 1, 1, 24, false},
  };
  for (const Seed& seed : seeds) {
    if (!bmp::WriteFile(directory + "/" + seed.name,
                        bmp::Encode(seed.width, seed.height, picture, seed.bits, seed.topDown))) {
      std::fprintf(stderr, "cannot write %s/%s\n", directory.c_str(), seed.name);
      return 1;
    }
  }
  return 0;
}
