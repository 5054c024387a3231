/*
 * Translates SDL key codes to Windows virtual-key codes without keeping any state: runs of
 * consecutive codes are mapped by their offset first, and a switch handles the single keys. Left
 * and right Shift, Ctrl and Alt each merge into one code, as do the two Enter keys, while the two
 * Windows keys stay apart. SDL key codes follow the keyboard layout rather than the key's
 * position, so the result does too.
 */
#include "platform/sdl/key_mapping.h"

#include <SDL_keycode.h>

#include "platform/wince.h"

namespace platform::sdl {

namespace {

// Virtual-key codes beyond those the platform header names.
constexpr uint32_t kVkPause = 0x13;
constexpr uint32_t kVkCapital = 0x14;
constexpr uint32_t kVkPrior = 0x21;
constexpr uint32_t kVkNext = 0x22;
constexpr uint32_t kVkEnd = 0x23;
constexpr uint32_t kVkHome = 0x24;
constexpr uint32_t kVkSnapshot = 0x2C;
constexpr uint32_t kVkInsert = 0x2D;
constexpr uint32_t kVkDelete = 0x2E;
constexpr uint32_t kVkLeftWin = 0x5B;
constexpr uint32_t kVkRightWin = 0x5C;
constexpr uint32_t kVkApps = 0x5D;
// The keypad digits run on from here, 0x60 to 0x69, which the offset arithmetic below relies on.
constexpr uint32_t kVkNumpad0 = 0x60;
constexpr uint32_t kVkMultiply = 0x6A;
constexpr uint32_t kVkAdd = 0x6B;
constexpr uint32_t kVkSubtract = 0x6D;
constexpr uint32_t kVkDecimal = 0x6E;
constexpr uint32_t kVkDivide = 0x6F;
constexpr uint32_t kVkF1 = 0x70;
// Equal to kVkF1 + 12: the virtual keys run on without a gap from F12 to F13, though SDL's codes
// do not.
constexpr uint32_t kVkF13 = 0x7C;
constexpr uint32_t kVkNumLock = 0x90;
constexpr uint32_t kVkScroll = 0x91;
constexpr uint32_t kVkOemSemicolon = 0xBA;
constexpr uint32_t kVkOemPlus = 0xBB;
constexpr uint32_t kVkOemComma = 0xBC;
constexpr uint32_t kVkOemMinus = 0xBD;
constexpr uint32_t kVkOemPeriod = 0xBE;
constexpr uint32_t kVkOemSlash = 0xBF;
constexpr uint32_t kVkOemBacktick = 0xC0;
constexpr uint32_t kVkOemOpenBracket = 0xDB;
constexpr uint32_t kVkOemBackslash = 0xDC;
constexpr uint32_t kVkOemCloseBracket = 0xDD;
constexpr uint32_t kVkOemQuote = 0xDE;

}  // namespace

uint32_t VirtualKeyFromSdl(int32_t sdlKeycode) {
  // SDL names a letter key by its lower-case character, while the virtual key is the upper-case
  // one: SDLK_c is 2 past SDLK_a and gives 'A' + 2, which is 'C' (0x43).
  if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z) {
    return static_cast<uint32_t>('A' + (sdlKeycode - SDLK_a));
  }
  if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9) {
    return static_cast<uint32_t>('0' + (sdlKeycode - SDLK_0));
  }
  if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F12) {
    return kVkF1 + static_cast<uint32_t>(sdlKeycode - SDLK_F1);
  }
  // Needs its own range because SDL's F13 does not follow its F12; one offset from F1 would give
  // wrong codes. F24 is 11 past F13 and gives 0x7C + 11 = 0x87.
  if (sdlKeycode >= SDLK_F13 && sdlKeycode <= SDLK_F24) {
    return kVkF13 + static_cast<uint32_t>(sdlKeycode - SDLK_F13);
  }
  // SDL orders the keypad 1 to 9 and then 0, so the 0 is left to the switch and the offset starts
  // at 1: keypad 5 gives 0x60 + 1 + 4 = 0x65.
  if (sdlKeycode >= SDLK_KP_1 && sdlKeycode <= SDLK_KP_9) {
    return kVkNumpad0 + 1 + static_cast<uint32_t>(sdlKeycode - SDLK_KP_1);
  }
  switch (sdlKeycode) {
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    case SDLK_LGUI:
      return kVkLeftWin;
    case SDLK_RGUI:
      return kVkRightWin;
    case SDLK_APPLICATION:
      return kVkApps;
    case SDLK_PAUSE:
      return kVkPause;
    case SDLK_CAPSLOCK:
      return kVkCapital;
    case SDLK_PAGEUP:
      return kVkPrior;
    case SDLK_PAGEDOWN:
      return kVkNext;
    case SDLK_END:
      return kVkEnd;
    case SDLK_HOME:
      return kVkHome;
    case SDLK_PRINTSCREEN:
      return kVkSnapshot;
    case SDLK_INSERT:
      return kVkInsert;
    case SDLK_DELETE:
      return kVkDelete;
    case SDLK_KP_0:
      return kVkNumpad0;
    case SDLK_KP_MULTIPLY:
      return kVkMultiply;
    case SDLK_KP_PLUS:
      return kVkAdd;
    case SDLK_KP_MINUS:
      return kVkSubtract;
    case SDLK_KP_PERIOD:
      return kVkDecimal;
    case SDLK_KP_DIVIDE:
      return kVkDivide;
    case SDLK_NUMLOCKCLEAR:
      return kVkNumLock;
    case SDLK_SCROLLLOCK:
      return kVkScroll;
    case SDLK_SEMICOLON:
      return kVkOemSemicolon;
    // The virtual key is named after the shifted character: the key that types = unshifted and +
    // with Shift on a US layout.
    case SDLK_EQUALS:
      return kVkOemPlus;
    case SDLK_COMMA:
      return kVkOemComma;
    case SDLK_MINUS:
      return kVkOemMinus;
    case SDLK_PERIOD:
      return kVkOemPeriod;
    case SDLK_SLASH:
      return kVkOemSlash;
    case SDLK_BACKQUOTE:
      return kVkOemBacktick;
    case SDLK_LEFTBRACKET:
      return kVkOemOpenBracket;
    case SDLK_BACKSLASH:
      return kVkOemBackslash;
    case SDLK_RIGHTBRACKET:
      return kVkOemCloseBracket;
    case SDLK_QUOTE:
      return kVkOemQuote;
    // Also reached by character keys outside the table, such as an é key, whose SDL code is the
    // character itself.
    default:
      return kUnknownVirtualKey;
  }
}

}  // namespace platform::sdl
