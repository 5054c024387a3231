// LoadBitmapFile: the picture as RGB565, top row first; bad files give the empty image and leave
// no GDI object behind.

#include "gfx/bitmap_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "loader_helpers.h"
#include "platform/testing.h"

// An allocation the size a lying header asks for aborts the sanitizer build instead of being
// quietly attempted.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TANVEK_LOADER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer through its own macro, Clang through `__has_feature`. Should a
// compiler offer both, the two definitions are identical, which the preprocessor accepts.
#define TANVEK_LOADER_ASAN 1
#endif
#ifdef TANVEK_LOADER_ASAN
// The sanitizer runtime looks this function up by its unmangled name at startup, hence the C
// linkage. With the cap, a 100000 x 100000 picture at two bytes a pixel, 20 GB, stops the run.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=512"; }
#endif

namespace {

using bmp::Rgb;
using loader_test::Wide;
using test_support::TempDir;

// The widened path is a temporary that lives until the full expression ends, so the pointer stays
// valid throughout the load.
std::unique_ptr<Surface> LoadHost(const std::string& hostPath) {
  return LoadBitmapFile(Wide(hostPath).c_str());
}

// Failure is an empty surface rather than a null pointer, so tests assert that the pointer is
// non-null before they dereference it for this check.
void ExpectEmpty(const Surface& image) {
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.height, 0);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_FALSE(image.ownsPixels);
  EXPECT_FALSE(image.useColorKey);
}

// Reads width * height pixels in one run, so rows must follow each other without padding. An image
// without pixels becomes an empty vector, which turns a failed load into a comparison failure
// instead of a null read.
std::vector<uint16_t> PixelsOf(const Surface& image) {
  if (image.pixels == nullptr) {
    return {};
  }
  return std::vector<uint16_t>(image.pixels, image.pixels + image.width * image.height);
}

// Brackets each test with a count of live GDI objects. Images are locals of the test body, so they
// are already destroyed when TearDown compares the counts, and anything still alive is a leak.
class LoadBitmapFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, so no test runs without its directory.
    ASSERT_TRUE(dir.ok());
    liveAtStart = platform::LiveGdiObjects();
  }
  void TearDown() override { EXPECT_EQ(platform::LiveGdiObjects(), liveAtStart); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir.File(name);
    // ASSERT_TRUE needs a function returning void, so a failed write is only recorded and the path
    // is returned anyway. Loops reuse one name, which relies on each write replacing the earlier
    // contents.
    EXPECT_TRUE(bmp::WriteFile(path, bytes));
    return path;
  }

  TempDir dir;
  int liveAtStart = 0;
};

TEST_F(LoadBitmapFileTest, TwoByTwoPictureTopRowFirst) {
  const std::vector<Rgb> picture = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // Two 24-bit pixels take 6 bytes and the format pads the row to 8, while two 32-bit pixels fill
  // 8 exactly, so row stepping is tried with and without padding.
  for (int bits : {24, 32}) {
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, top-down " << topDown);
      auto image = LoadHost(Write("2x2.bmp", bmp::Encode(2, 2, picture, bits, topDown, 0x5A)));
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->width, 2);
      EXPECT_EQ(image->height, 2);
      EXPECT_TRUE(image->ownsPixels);
      EXPECT_FALSE(image->useColorKey);
      // Red, green, blue, white in reading order. A loader that ignored the row direction would
      // give 0x001F, 0xFFFF, 0xF800, 0x07E0 for one of the two layouts.
      EXPECT_EQ(PixelsOf(*image), (std::vector<uint16_t>{0xF800, 0x07E0, 0x001F, 0xFFFF}));
    }
  }
}

TEST_F(LoadBitmapFileTest, ColoursKeepTheirTopBits) {
  struct Case {
    Rgb colour;
    uint16_t packed;
  };
  // Components are cut, not rounded: 7, 3, 7 loses every set bit, while 8, 4, 8 sets the lowest
  // bit of each field. For 100, 100, 255 the fields are 100 >> 3 = 12, 100 >> 2 = 25 and 31, and
  // 12 << 11 | 25 << 5 | 31 is 0x633F.
  const Case cases[] = {
      {{255, 0, 255}, 0xF81F}, {{100, 100, 255}, 0x633F}, {{7, 3, 7}, 0x0000},
      {{8, 4, 8}, 0x0821},     {{0, 0, 0}, 0x0000},       {{0x12, 0x34, 0x56}, 0x11AA},
  };
  for (const Case& c : cases) {
    // Without the casts the byte components would be printed as characters.
    SCOPED_TRACE(testing::Message()
                 << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b));
    auto image = LoadHost(Write("1x1.bmp", bmp::Encode(1, 1, {c.colour})));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelsOf(*image), std::vector<uint16_t>{c.packed});
  }
}

// One 24-bit pixel is 3 bytes in a 4-byte row, so a loader that forgot the padding would take the
// second and third pixels from shifted bytes.
TEST_F(LoadBitmapFileTest, OneByThreeKeepsTopPixelFirst) {
  const std::vector<Rgb> column = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    auto image = LoadHost(Write("1x3.bmp", bmp::Encode(1, 3, column, 24, topDown)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 1);
    EXPECT_EQ(image->height, 3);
    EXPECT_EQ(PixelsOf(*image), (std::vector<uint16_t>{0xF800, 0x07E0, 0x001F}));
  }
}

TEST_F(LoadBitmapFileTest, MissingOrUnreadablePathGivesEmptyImage) {
  const struct {
    std::string path;
    DWORD error;
  } cases[] = {{dir.File("absent.bmp"), ERROR_FILE_NOT_FOUND}, {dir.File(""), ERROR_BAD_FILE_TYPE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto image = LoadHost(c.path);
    ASSERT_NE(image, nullptr);
    ExpectEmpty(*image);
    // LoadBitmapFile answers every failure with the same empty image, so the reason is checked on
    // the lower-level call. GetLastError comes straight after it, before another call can
    // overwrite the value.
    EXPECT_EQ(SHLoadDIBitmap(Wide(c.path).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// Files that cannot be pictures: nothing is decoded, nothing is allocated for the size they
// claim, and the last error says why.
TEST_F(LoadBitmapFileTest, BadFilesGiveEmptyImage) {
  std::vector<Rgb> picture(4 * 3, Rgb{10, 20, 30});
  // At 24 bits a row of 4 pixels is 12 bytes and needs no padding, so the valid file is 54 header
  // bytes plus 36 pixel bytes, 90 in all. The cuts and offsets below are chosen against that size.
  const std::vector<uint8_t> good = bmp::Encode(4, 3, picture);
  // Works on a fresh copy each time, so every case has a single defect. Offsets count from the
  // start of the file: 10 is the pixel data offset, 14 the info header size, 18 the width, 22 the
  // height, 28 the bit count and 30 the compression. The value must fit inside the file, since the
  // copy has no bounds check.
  auto edited = [&](size_t offset, std::vector<uint8_t> value) {
    std::vector<uint8_t> bytes = good;
    std::copy(value.begin(), value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
  };
  auto le32 = [](uint32_t v) {
    std::vector<uint8_t> out;
    bmp::Put32(out, v);
    return out;
  };
  std::vector<uint8_t> huge = bmp::Encode(1, 1, {Rgb{1, 2, 3}});
  // The temporary vector survives until the end of the statement, so its iterator is valid for the
  // copy. The product of the two sides is 10,000,000,000, which wraps to 1,410,065,408 in 32 bits,
  // so a size check has to use wider arithmetic.
  std::copy_n(le32(100000).begin(), 4, huge.begin() + 18);
  std::copy_n(le32(100000).begin(), 4, huge.begin() + 22);
  huge.resize(100, 0);
  // Run-length data can claim any size in a few bytes: 16384 x 16384 with an end-of-bitmap.
  std::vector<uint8_t> rle = bmp::Encode(1, 1, {Rgb{1, 2, 3}});
  // 16384 x 16384 is 268,435,456 pixels, which fits in 32 bits but needs 512 MiB at two bytes
  // each. An overflow check alone would let it through, and a short file proves nothing about
  // compressed data.
  std::copy_n(le32(16384).begin(), 4, rle.begin() + 18);
  std::copy_n(le32(16384).begin(), 4, rle.begin() + 22);
  // Only the low bytes of the bit count and the compression are set, because their upper bytes are
  // already zero.
  rle[28] = 8;
  rle[30] = 1;
  rle.resize(54);
  rle.insert(rle.end(), {0, 0, 0, 0, 0, 1});
  // At 17 bytes this is also too short for the headers, so the signature check on its own is
  // covered by the "wrong magic" case.
  const std::string text = "P3\n1 1\n255\n1 2 3\n";

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    DWORD error = ERROR_BAD_FORMAT;
  };
  // The cut file keeps 20 of 36 pixel bytes: one whole row and part of the next. Height 0x80000000
  // is special because negative heights mean top-down, yet this one has no positive counterpart in
  // 32 bits, so it cannot simply be negated.
  const Case cases[] = {
      {"empty file", {}},
      {"file header only", std::vector<uint8_t>(good.begin(), good.begin() + 14)},
      {"headers only", std::vector<uint8_t>(good.begin(), good.begin() + 54)},
      {"cut in the pixel data", std::vector<uint8_t>(good.begin(), good.begin() + 54 + 20)},
      {"100000 x 100000 in 100 bytes", huge, ERROR_FILE_TOO_LARGE},
      {"16384 x 16384 run-length", rle, ERROR_FILE_TOO_LARGE},
      {"not a bitmap", std::vector<uint8_t>(text.begin(), text.end())},
      {"wrong magic", edited(0, {'M', 'B'})},
      {"negative width", edited(18, le32(static_cast<uint32_t>(-4)))},
      {"zero width", edited(18, le32(0))},
      {"zero height", edited(22, le32(0))},
      {"most negative height", edited(22, le32(0x80000000u))},
      {"pixel data beyond the file", edited(10, le32(5000))},
      {"pixel data inside the header", edited(10, le32(20))},
      {"info header larger than the file", edited(14, le32(0xFFFFFFF0u))},
      {"unknown info header size", edited(14, le32(20))},
      {"unknown compression", edited(30, le32(4))},
      {"bit count 7", edited(28, {7, 0})},
      {"run-length 24-bit", edited(30, le32(1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("bad.bmp", c.bytes);
    auto image = LoadHost(path);
    ASSERT_NE(image, nullptr);
    ExpectEmpty(*image);
    EXPECT_EQ(SHLoadDIBitmap(Wide(path).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    // Checked while the empty image is still alive and once per case, so a leak is reported under
    // the name of the file that caused it.
    EXPECT_EQ(platform::LiveGdiObjects(), liveAtStart);
  }
}

// Files written by an independent tool, decoded by us and by that tool, compared pixel by pixel
// after packing the tool's 8-bit components.
class ToolFileTest : public LoadBitmapFileTest {
 protected:
  // An odd width leaves padding in 1-, 8-, 16- and 24-bit rows: 23 pixels at 24 bits are 69 bytes,
  // stored as 72. The 253 pixels also fit a 256-entry palette without losing a colour.
  static constexpr int32_t kWidth = 23;
  static constexpr int32_t kHeight = 11;

  // The shell's status is non-zero when the program is absent as well as when it fails, so this
  // also serves to probe for a tool. Callers quote their paths.
  static bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }

  // A file that cannot be opened reads as an empty vector, which the callers' size checks then
  // report.
  static std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // A picture with 253 distinct colours, so that palettes of every size are exercised.
  static Rgb Source(int32_t x, int32_t y) {
    // Red depends only on the column and green only on the row, and neither wraps (at most 242 and
    // 233), so a misplaced pixel always differs from the right one before packing. Blue does wrap:
    // at 22, 10 it is 1580 & 0xFF = 44.
    return Rgb{static_cast<uint8_t>(x * 11), static_cast<uint8_t>(y * 23 + 3),
               static_cast<uint8_t>((x * y * 7 + 40) & 0xFF)};
  }

  std::string WriteSourcePpm() {
    std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const Rgb p = Source(x, y);
        ppm.push_back(static_cast<char>(p.r));
        ppm.push_back(static_cast<char>(p.g));
        ppm.push_back(static_cast<char>(p.b));
      }
    }
    return Write("source.ppm", std::vector<uint8_t>(ppm.begin(), ppm.end()));
  }

  // The header fields that tell which variant the tool wrote.
  struct Variant {
    uint32_t infoSize;
    uint32_t bits;
    uint32_t compression;
    uint32_t colours;  // biClrUsed, or ~0u for any
  };

  static Variant VariantOf(const std::vector<uint8_t>& file) {
    // All zeros match none of the expected variants, so a missing or stunted file fails the
    // comparison and is never indexed past its end.
    if (file.size() < 54) {
      return {0, 0, 0, 0};
    }
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(file[at] | (file[at + 1] << 8)); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    const uint32_t infoSize = u32(14);
    // The 12-byte header stores width and height in 16 bits each, which moves the bit count from
    // offset 28 to 24, and it has no compression or colour count field.
    if (infoSize == 12) {
      return {12, u16(24), 0, 0};
    }
    return {infoSize, u16(28), u32(30), u32(46)};
  }

  // `compared` selects the bits of each packed pixel that must agree.
  void ExpectMatchesReference(const std::string& bmpPath, const std::string& rgbPath,
                              uint16_t compared = 0xFFFF) {
    // The reference holds three bytes a pixel, 759 in all, without a header. It goes through the
    // project's own PackRgb565, so a packing mistake would cancel out here; the literal values in
    // ColoursKeepTheirTopBits guard against that.
    const std::vector<uint8_t> reference = ReadAll(rgbPath);
    auto image = LoadHost(bmpPath);
    ASSERT_NE(image, nullptr);
    // These assertions protect the indexing in the loop. They leave only this helper, so the
    // calling test goes on to its next case.
    ASSERT_EQ(image->width, kWidth);
    ASSERT_EQ(image->height, kHeight);
    EXPECT_FALSE(image->useColorKey);
    ASSERT_EQ(reference.size(), static_cast<size_t>(kWidth * kHeight * 3));
    int mismatches = 0;
    for (int32_t i = 0; i < kWidth * kHeight; ++i) {
      const uint16_t expected =
          PackRgb565(reference[i * 3], reference[i * 3 + 1], reference[i * 3 + 2]);
      // The increment runs for each differing pixel and only for those, so the total is complete
      // while just the first three are described.
      if ((image->pixels[i] & compared) != (expected & compared) && mismatches++ < 3) {
        ADD_FAILURE() << "pixel " << i % kWidth << "," << i / kWidth << ": got 0x" << std::hex
                      << image->pixels[i] << ", tool decodes 0x" << expected;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
};

TEST_F(ToolFileTest, ImageMagickFiles) {
  if (!Run(std::string("\"") + TANVEK_CONVERT + "\" -version")) {
    GTEST_SKIP() << "ImageMagick's convert is not installed";
  }
  struct Case {
    const char* name;
    // Each string ends in a format prefix such as BMP3:, which the shell joins to the quoted
    // output path that follows.
    const char* options;  // between the source and the output file
    Variant variant;
    // 0xFFDF clears bit 5, the lowest of the six green bits.
    uint16_t compared = 0xFFFF;
  };
  constexpr uint32_t kAny = ~0u;
  const Case cases[] = {
      {"1-bit palette", "-colors 2 -type Palette -compress None BMP3:", {40, 1, 0, 2}},
      {"4-bit palette", "-colors 16 -type Palette -compress None BMP3:", {40, 4, 0, 16}},
      {"8-bit palette", "-colors 256 -type Palette -compress None BMP3:", {40, 8, 0, 256}},
      {"8-bit run-length", "-colors 256 -type Palette -compress RLE BMP3:", {40, 8, 1, 256}},
      {"16-bit 5-6-5 fields", "-define bmp:subtype=RGB565 BMP:", {124, 16, 3, 0}},
      // Five bits of green widen to eight differently in the two decoders (bit replication, a
      // rounded scale), and the sixth bit that RGB565 keeps is made up by each: not compared.
      {"16-bit 5-5-5 fields", "-define bmp:subtype=RGB555 BMP:", {124, 16, 3, 0}, 0xFFDF},
      {"24-bit", "-type TrueColor BMP3:", {40, 24, 0, 0}},
      {"24-bit core header", "-type TrueColor BMP2:", {12, 24, 0, 0}},
      {"32-bit", "-alpha set -type TrueColorAlpha -define bmp3:alpha=true BMP3:", {40, 32, 0, 0}},
      {"32-bit fields", "-alpha set -type TrueColorAlpha BMP:", {124, 32, 3, kAny}},
  };
  const std::string source = WriteSourcePpm();
  // Numbered names keep an earlier case's output from being mistaken for this one's.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bmpPath = dir.File("im" + std::to_string(n) + ".bmp");
    const std::string rgbPath = dir.File("im" + std::to_string(n) + ".rgb");
    ++n;
    ASSERT_TRUE(Run(std::string("\"") + TANVEK_CONVERT + "\" \"" + source + "\" " + c.options +
                    "\"" + bmpPath + "\""));
    // The reference is decoded from the BMP just written, not from the source picture, because
    // reducing to 2 or 16 colours changes the pixels and both decoders must start from the same
    // data.
    ASSERT_TRUE(Run(std::string("\"") + TANVEK_CONVERT + "\" \"" + bmpPath +
                    "\" -depth 8 \"rgb:" + rgbPath + "\""));
    // Shows that the options really produced the intended variant; otherwise a case could pass
    // while testing another format.
    const Variant got = VariantOf(ReadAll(bmpPath));
    EXPECT_EQ(got.infoSize, c.variant.infoSize);
    EXPECT_EQ(got.bits, c.variant.bits);
    EXPECT_EQ(got.compression, c.variant.compression);
    if (c.variant.colours != kAny) {
      EXPECT_EQ(got.colours, c.variant.colours);
    }
    ExpectMatchesReference(bmpPath, rgbPath, c.compared);
  }
}

// ImageMagick writes bottom-up files only: the top-down ones come from our writer, and the tool
// decodes them.
TEST_F(ToolFileTest, TopDownFilesDecodedByImageMagick) {
  if (!Run(std::string("\"") + TANVEK_CONVERT + "\" -version")) {
    GTEST_SKIP() << "ImageMagick's convert is not installed";
  }
  // Row by row from the top, the order in which the loaded image is compared.
  std::vector<Rgb> picture;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      picture.push_back(Source(x, y));
    }
  }
  for (int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    const std::string bmpPath =
        Write("top" + std::to_string(bits) + ".bmp",
              bmp::Encode(kWidth, kHeight, picture, bits, /*topDown=*/true, 0xFF));
    const std::string rgbPath = dir.File("top" + std::to_string(bits) + ".rgb");
    ASSERT_TRUE(Run(std::string("\"") + TANVEK_CONVERT + "\" \"" + bmpPath +
                    "\" -depth 8 \"rgb:" + rgbPath + "\""));
    ExpectMatchesReference(bmpPath, rgbPath);
  }
}

TEST_F(ToolFileTest, PythonImagingFiles) {
  const std::string python = std::string("\"") + TANVEK_PYTHON3 + "\"";
  if (!Run(python + " -c \"import PIL\"")) {
    GTEST_SKIP() << "Python's PIL is not installed";
  }
  struct Case {
    const char* mode;  // as pil_bmp.py takes it
    Variant variant;
  };
  // A 5-colour palette takes 20 bytes, so pixel data can start at 14 + 40 + 20 = 74, whereas a
  // loader assuming 256 entries would look at 1078.
  const Case cases[] = {
      {"1", {40, 1, 0, 2}},     // two-colour palette
      {"P5", {40, 8, 0, 5}},    // a palette of 5 colours, shorter than 256
      {"L", {40, 8, 0, 256}},   // grey levels through a 256-entry palette
      {"RGB", {40, 24, 0, 0}},  // no palette
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string bmpPath = dir.File(std::string("pil") + c.mode + ".bmp");
    const std::string rgbPath = dir.File(std::string("pil") + c.mode + ".rgb");
    // One run of the script has to produce both files, the BMP and the raw pixels it is compared
    // with.
    ASSERT_TRUE(Run(python + " \"" + TANVEK_PIL_SCRIPT + "\" " + c.mode + " " +
                    std::to_string(kWidth) + " " + std::to_string(kHeight) + " \"" + bmpPath +
                    "\" \"" + rgbPath + "\""));
    const Variant got = VariantOf(ReadAll(bmpPath));
    EXPECT_EQ(got.infoSize, c.variant.infoSize);
    EXPECT_EQ(got.bits, c.variant.bits);
    EXPECT_EQ(got.compression, c.variant.compression);
    EXPECT_EQ(got.colours, c.variant.colours);
    ExpectMatchesReference(bmpPath, rgbPath);
  }
}

}  // namespace
