// UTF-16 <-> UTF-8 and the two path spellings. Invalid input never stops a conversion: a lone
// surrogate or a malformed UTF-8 sequence becomes U+FFFD, one per maximal ill-formed part.
#include "platform/core/paths.h"

#include <cstdint>

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Takes a code point that is no surrogate, as ToUtf8 ensures; nothing here checks it. The
// thresholds pick the shortest form: U+20AC is below 0x10000, so it becomes the three bytes E2 82
// AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // The 20 bits left after the subtraction split into two halves of ten: U+1F600 leaves 0xF600,
    // giving D83D and DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// Null gives an empty string, and the text ends at its first zero unit.
std::string ToUtf8(const WCHAR* text) {
  std::string out;
  if (text == nullptr) return out;
  for (size_t i = 0; text[i] != 0; ++i) {
    char16_t c = text[i];
    // Looking one unit ahead stays within the text: c is not zero, so the next unit is at worst
    // the terminator, which is no low surrogate.
    if (IsHighSurrogate(c) && IsLowSurrogate(text[i + 1])) {
      char32_t full = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                      (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      AppendUtf8(out, full);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

// Goes by the string's size, so an embedded zero byte is kept as a character, unlike in ToUtf8.
std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    // Length of the sequence and the range its second byte must lie in, so that overlong
    // forms, encoded surrogates and values above U+10FFFF are refused at the earliest byte.
    int length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      value = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      // ED A0 80 would decode to the surrogate U+D800; A0 is above 0x9F, so each of the three
      // bytes ends up as its own U+FFFD.
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      value = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out += static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool complete = true;
    for (int k = 1; k < length; ++k, ++j) {
      const uint8_t b = j < n ? static_cast<uint8_t>(text[j]) : 0;
      const uint8_t min = k == 1 ? low : 0x80;
      const uint8_t max = k == 1 ? high : 0xBF;
      if (j >= n || b < min || b > max) {
        complete = false;
        break;
      }
      value = (value << 6) | (b & 0x3F);
    }
    if (complete) {
      AppendUtf16(out, value);
    } else {
      out += static_cast<char16_t>(kReplacement);
    }
    // After a failure j is at the byte that did not fit, which is read again as a lead: E2 82 41
    // gives U+FFFD, then 'A'. As j is at least i + 1, the loop always advances.
    i = j;
  }
  return out;
}

std::string HostPath(const WCHAR* path) {
  std::string host = ToUtf8(path);
  // Bytewise replacement works because every byte of a multi-byte UTF-8 sequence is 0x80 or above.
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

// Not a strict inverse of HostPath: a backslash already in the host path stays, and HostPath would
// make it a slash.
std::u16string PlatformPath(const std::string& hostPath) {
  std::u16string wide = FromUtf8(hostPath);
  for (char16_t& c : wide) {
    if (c == u'/') c = u'\\';
  }
  return wide;
}

}  // namespace platform
