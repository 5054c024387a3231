// The game's handlers: start-up, one frame, stylus and keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "game/heli_game.h"
#include "gfx/bitmap_file.h"
#include "log/log.h"
#include "platform/bitmap_probe.h"
#include "platform/wince.h"

namespace {

// Wide characters of an image path, terminator included.
constexpr size_t kPathCapacity = 256;

// The smallest target that the unclipped drawing of a frame stays inside.
constexpr int32_t kLayoutWidth = 240;
constexpr int32_t kLayoutHeight = 320;

// One picture beside the executable and the sizes it may have. The lower bounds are what the
// drawing reads; the upper bounds keep a picture to what the drawing can use, so that a file
// declaring a huge picture is refused from its header instead of being decoded.
struct Picture {
  const char* name;
  const WCHAR* wideName;
  int32_t minWidth, maxWidth, minHeight, maxHeight;
};

// The helicopter: its width must leave room above the start altitude 110 under the ceiling 200,
// and it is drawn from row 0 of a 320-row target.
constexpr Picture kHeli{"heli.bmp", TEXT("heli.bmp"), 1, 90, 1, 320};
// The glyph sheet: 16 x 16 cells of 16 x 16 pixels, and the turn assumes 256 rows.
constexpr Picture kFont{"font.bmp", TEXT("font.bmp"), 256, 256, 256, 256};
// Departure: the original took a wall texture or explosion sheet of any size beyond what it
// reads, so a tiny run-length file declaring 4096 x 4096 was decoded into some 170 MB; here each
// is bounded to twice what the drawing reads, and a larger one is refused from its header.
// The wall texture: columns 0 to 99 and 17 bands of 20 rows; up to twice that is accepted, the
// rest left unused.
constexpr Picture kGrass{"grass.bmp", TEXT("grass.bmp"), 100, 200, 340, 680};
// The explosion sheet: 35 x 50 frames at columns up to 177 and rows up to 100; up to twice that
// is accepted, the rest left unused.
constexpr Picture kExplosion{"explosion.bmp", TEXT("explosion.bmp"), 212, 424, 150, 300};

bool TooLarge(const Picture& picture, int32_t width, int32_t height) {
  return width > picture.maxWidth || height > picture.maxHeight;
}

bool Fits(const Picture& picture, int32_t width, int32_t height) {
  return !TooLarge(picture, width, height) && width >= picture.minWidth &&
         height >= picture.minHeight;
}

// The sizes a picture may have, as the fault report words them.
void DescribeSizes(const Picture& picture, char (&text)[48]) {
  if (picture.minWidth == picture.maxWidth && picture.minHeight == picture.maxHeight) {
    std::snprintf(text, sizeof text, "%d x %d", static_cast<int>(picture.maxWidth),
                  static_cast<int>(picture.maxHeight));
  } else if (picture.minWidth == 1 && picture.minHeight == 1) {
    std::snprintf(text, sizeof text, "at most %d x %d", static_cast<int>(picture.maxWidth),
                  static_cast<int>(picture.maxHeight));
  } else {
    std::snprintf(text, sizeof text, "from %d x %d to %d x %d", static_cast<int>(picture.minWidth),
                  static_cast<int>(picture.minHeight), static_cast<int>(picture.maxWidth),
                  static_cast<int>(picture.maxHeight));
  }
}

// Why a picture could not be read or decoded, from the last-error code the platform left.
void DescribeCause(DWORD error, char (&text)[48]) {
  const char* cause = nullptr;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      cause = "not found";
      break;
    case ERROR_ACCESS_DENIED:
      cause = "permission denied";
      break;
    case ERROR_BAD_FILE_TYPE:
      cause = "not a regular file";
      break;
    case ERROR_FILE_TOO_LARGE:
      cause = "too large";
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
      cause = "out of memory";
      break;
    case ERROR_BAD_FORMAT:
      cause = "not a bitmap";
      break;
    default:
      std::snprintf(text, sizeof text, "cannot be read (error %u)", static_cast<unsigned>(error));
      return;
  }
  std::snprintf(text, sizeof text, "%s", cause);
}

// Where an installed game's pictures lie, from the folder of its executable: PREFIX/games holds
// the executable and PREFIX/share/games/tanvek the pictures, as the file system hierarchy puts a
// game's static data.
constexpr WCHAR kInstalledPictures[] = TEXT("..\\share\\games\\tanvek\\");

bool NotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void ReportFault(const char* text) {
  LogText(text);
  std::fputs(text, stderr);
}

// directory followed by name in path, if both and the terminator fit.
bool BuildPath(const WCHAR* directory, size_t directoryCapacity, const WCHAR* name,
               WCHAR (&path)[kPathCapacity]) {
  size_t length = 0;
  while (length < directoryCapacity && directory[length] != 0) {
    ++length;
  }
  size_t nameLength = 0;
  while (name[nameLength] != 0) {
    ++nameLength;
  }
  if (length + nameLength + 1 > kPathCapacity) {
    return false;
  }
  for (size_t i = 0; i < length; ++i) {
    path[i] = directory[i];
  }
  for (size_t i = 0; i <= nameLength; ++i) {
    path[length + i] = name[i];
  }
  return true;
}

// Departure: the original loaded each picture and went on whatever it got, so that a missing or
// odd-sized file made the drawing read outside the image. Here a picture that cannot be loaded,
// or whose size the drawing does not fit, is reported with its cause in the log and on standard
// error, and the program ends cleanly instead. True when image holds a usable picture.
bool LoadPicture(const WCHAR* directory, size_t directoryCapacity, const Picture& picture,
                 std::unique_ptr<Surface>& image) {
  char report[160];
  char detail[48];
  char sizes[48];
  DescribeSizes(picture, sizes);
  WCHAR path[kPathCapacity];
  // Departure: the original copied and appended without a bound; a path that does not fit the
  // buffer counts as a missing picture instead of being written past its end.
  if (!BuildPath(directory, directoryCapacity, picture.wideName, path)) {
    std::snprintf(report, sizeof report, "Cannot load %s: its path is longer than %d characters\n",
                  picture.name, static_cast<int>(kPathCapacity - 1));
    ReportFault(report);
    return false;
  }
  // The size the file declares is checked before it is decoded, so that a few bytes of
  // run-length data declaring 4096 x 4096 cost nothing.
  LONG declaredWidth = 0;
  LONG declaredHeight = 0;
  if (!platform::ReadBitmapFileSize(path, &declaredWidth, &declaredHeight)) {
    DWORD error = GetLastError();
    // Departure: the original read its pictures from the executable's folder alone; a picture
    // not found there is looked for in the installed game's folder for them, so that an
    // installed executable need not share a folder with its data. Beside the executable comes
    // first, as it is in the build folder and the unpacked downloads.
    WCHAR installedDirectory[kPathCapacity];
    WCHAR installedPath[kPathCapacity];
    if (NotFound(error) &&
        BuildPath(directory, directoryCapacity, kInstalledPictures, installedDirectory) &&
        BuildPath(installedDirectory, kPathCapacity, picture.wideName, installedPath)) {
      if (platform::ReadBitmapFileSize(installedPath, &declaredWidth, &declaredHeight)) {
        error = ERROR_SUCCESS;
        for (size_t i = 0; i < kPathCapacity; ++i) {
          path[i] = installedPath[i];
        }
      } else if (!NotFound(GetLastError())) {
        error = GetLastError();
      }
    }
    if (error != ERROR_SUCCESS) {
      DescribeCause(error, detail);
      std::snprintf(report, sizeof report, "Cannot load %s: %s\n", picture.name, detail);
      ReportFault(report);
      return false;
    }
  }
  if (!Fits(picture, declaredWidth, declaredHeight)) {
    std::snprintf(report, sizeof report, "Cannot load %s: %sit is %d x %d, needs %s\n",
                  picture.name,
                  TooLarge(picture, declaredWidth, declaredHeight) ? "too large: " : "",
                  static_cast<int>(declaredWidth), static_cast<int>(declaredHeight), sizes);
    ReportFault(report);
    return false;
  }
  image = LoadBitmapFile(path);
  if (image == nullptr) {
    std::snprintf(report, sizeof report, "Cannot load %s: out of memory\n", picture.name);
    ReportFault(report);
    return false;
  }
  if (image->pixels == nullptr || image->width <= 0 || image->height <= 0) {
    DescribeCause(GetLastError(), detail);
    std::snprintf(report, sizeof report, "Cannot load %s: %s\n", picture.name, detail);
    ReportFault(report);
    return false;
  }
  // The file is read again to be decoded; what was decoded is what is drawn.
  if (!Fits(picture, image->width, image->height)) {
    std::snprintf(report, sizeof report, "Cannot load %s: it is %d x %d, needs %s\n", picture.name,
                  static_cast<int>(image->width), static_cast<int>(image->height), sizes);
    ReportFault(report);
    return false;
  }
  return true;
}

}  // namespace

bool HeliGame::OnInit() {
  NewGame();
  gameOver = true;

  const size_t capacity = sizeof moduleDirectory / sizeof moduleDirectory[0];
  if (!LoadPicture(moduleDirectory, capacity, kHeli, heliImage)) {
    return false;
  }
  heliImage->SetColorKey(PackRgb565(255, 0, 255));
  if (!LoadPicture(moduleDirectory, capacity, kFont, fontImage)) {
    return false;
  }
  fontImage->SetColorKey(PackRgb565(0, 0, 0));
  fontImage->RotateClockwise();
  if (!LoadPicture(moduleDirectory, capacity, kGrass, grassImage)) {
    return false;
  }
  if (!LoadPicture(moduleDirectory, capacity, kExplosion, explosionImage)) {
    return false;
  }
  explosionImage->SetColorKey(PackRgb565(0, 0, 0));

  explosionFrame = 16;
  return true;
}

void HeliGame::OnFrame(uint32_t tick) {
  // Departure: the original called BeginDraw on whatever display it had and drew unclipped into
  // its back buffer. Without a display, or without a back buffer of at least 240 x 320, the frame
  // is dropped here, before BeginDraw, so no draw is left open and the game does not step.
  if (display == nullptr) {
    return;
  }
  const Surface* backBuffer = display->backBuffer.get();
  if (backBuffer == nullptr || backBuffer->pixels == nullptr || backBuffer->width < kLayoutWidth ||
      backBuffer->height < kLayoutHeight) {
    return;
  }
  if (!display->BeginDraw()) {
    return;
  }
  if (gameOver) {
    MenuFrame();
  } else {
    PlayFrame(tick);
  }
}

void HeliGame::PlayFrame(uint32_t tick) {
  Surface& target = *display->backBuffer;
  Step(tick);
  RenderScene(target);
  DrawDistanceLabel(target);
  display->Present();
}

void HeliGame::MenuFrame() {
  Surface& target = *display->backBuffer;
  RenderScene(target);
  DrawMenuOverlay(target);
  DrawDistanceLabel(target);
  display->Present();
}

void HeliGame::OnStylusDown(int32_t x, int32_t y) {
  if (gameOver) {
    if (70 < x && x < 100 && 110 < y && y < 220) {
      PostQuitMessage(0);
    }
    if (140 < x && x < 170 && 110 < y && y < 220) {
      NewGame();
    }
  }
  stylusDown = true;
}

void HeliGame::OnStylusUp(int32_t x, int32_t y) {
  (void)x;
  (void)y;
  stylusDown = false;
}

void HeliGame::OnKeyDown() { PostQuitMessage(0); }

void HeliGame::OnKeyUp() {}
