// Reads a program's resources as Explorer and the file's properties do: its first icon group
// at 16 x 16, 32 x 32 and 48 x 48, and its version.
//   resources_probe PROGRAM VERSION
// Prints what it found, one line each; exits with 0 when every icon loads at its size and the
// file and product versions are VERSION, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The size of the icon's colour picture, or 0 x 0.
SIZE IconSize(HICON icon) {
  SIZE size{0, 0};
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return size;
  BITMAP bitmap{};
  if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap) != 0) {
    size.cx = bitmap.bmWidth;
    size.cy = bitmap.bmHeight;
  }
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return size;
}

std::wstring VersionString(const std::vector<char>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || length == 0) return {};
  return static_cast<const wchar_t*>(value);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: resources_probe PROGRAM VERSION\n");
    return 2;
  }
  bool ok = true;
  HMODULE program =
      LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (program == nullptr) {
    std::printf("cannot open %ls (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  for (int size : {16, 32, 48}) {
    HICON icon = static_cast<HICON>(
        LoadImageW(program, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    const SIZE got = IconSize(icon);
    std::printf("icon %d: %ld x %ld\n", size, got.cx, got.cy);
    ok = ok && got.cx == size && got.cy == size;
    if (icon != nullptr) DestroyIcon(icon);
  }
  FreeLibrary(program);

  DWORD ignored = 0;
  const DWORD length = GetFileVersionInfoSizeW(argv[1], &ignored);
  std::vector<char> block(length);
  if (length == 0 || !GetFileVersionInfoW(argv[1], 0, length, block.data())) {
    std::printf("no version information\n");
    return 1;
  }
  for (const wchar_t* name : {L"FileVersion", L"ProductVersion", L"ProductName"}) {
    const std::wstring value = VersionString(block, name);
    std::printf("%ls: %ls\n", name, value.c_str());
    if (std::wstring(name) != L"ProductName") ok = ok && value == argv[2];
  }
  return ok ? 0 : 1;
}
