#pragma once
// Test names and messages stay ASCII: bytes above 127 are written as
// hexadecimal escapes.

#include <string>
#include <string_view>

inline std::string Printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 128) {
      out += static_cast<char>(c);
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}
