// GAPI, the game display interface of Windows CE (gx.dll), as Tanvek calls it.
#pragma once

#include "platform/wince.h"

struct GXDisplayProperties {
  DWORD cxWidth;
  DWORD cyHeight;
  int32_t cbxPitch;
  int32_t cbyPitch;
  int32_t cBPP;
  DWORD ffFormat;
};

// GXOpenDisplay flags.
constexpr DWORD GX_FULLSCREEN = 0x01;

// ffFormat bits.
constexpr DWORD kfLandscape = 0x08;
constexpr DWORD kfPalette = 0x10;
constexpr DWORD kfDirect = 0x20;
constexpr DWORD kfDirect555 = 0x40;
constexpr DWORD kfDirect565 = 0x80;
constexpr DWORD kfDirect888 = 0x100;
constexpr DWORD kfDirect444 = 0x200;
constexpr DWORD kfDirectInverted = 0x400;

int GXOpenDisplay(HWND window, DWORD flags);
int GXCloseDisplay();
void* GXBeginDraw();
int GXEndDraw();
GXDisplayProperties GXGetDisplayProperties();
int GXIsDisplayDRAMBuffer();
int GXSuspend();
int GXResume();
