// The bitmap writer that the loader tests and the fuzzer's seeds rely on, built with the
// undefined-behaviour sanitizer in every configuration: GCC's knows that fwrite's buffer must
// not be null, even for an empty file.
#include "bmp_writer.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/bmp_writer_test.bmp";
  const std::vector<std::vector<uint8_t>> contents = {
      {}, bmp::Encode(2, 1, {{1, 2, 3}, {4, 5, 6}}), bmp::EncodeRunLength(4, 8, 8), {}};
  int failures = 0;
  for (const std::vector<uint8_t>& bytes : contents) {
    if (!bmp::WriteFile(path, bytes) || ReadAll(path) != bytes) {
      std::fprintf(stderr, "a file of %zu bytes was not written as given\n", bytes.size());
      ++failures;
    }
  }
  std::remove(path.c_str());
  return failures == 0 ? 0 : 1;
}
