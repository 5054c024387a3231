// Not a Windows CE service: the size that a bitmap file's headers declare, read with the same
// open and header checks as SHLoadDIBitmap, so that a caller that knows what it can use refuses
// a picture before anything is decoded. (Run-length data can declare 4096 x 4096 in a hundred
// bytes; decoding it takes tens of megabytes.)
#pragma once

#include "platform/wince.h"

namespace platform {

// TRUE with the declared width and height in pixels (height counted in rows, whichever way they
// are stored), both positive. FALSE, with the last-error code that SHLoadDIBitmap would set,
// for a file that cannot be opened, is not a regular file or has no readable bitmap headers.
// The file is read again when it is decoded, which checks it once more in full.
BOOL ReadBitmapFileSize(LPCWSTR fileName, LONG* width, LONG* height);

}  // namespace platform
