// The escaping of control bytes and the test for them.
#include "platform/console/control_bytes.h"

namespace platform {
namespace {

// Takes the byte unsigned: where plain char is signed, 0x80 to 0xFF would be negative, pass as
// below 0x20, and get UTF-8 text escaped.
bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

std::string EscapeControlBytes(std::string_view text) {
  constexpr char HexDigits[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!IsControlByte(byte) || c == '\t') {
      escaped.push_back(c);
      continue;
    }
    escaped.append("\\x");
    // High half first, each an index from 0 to 15: 0x7F gives '7', then 'f'.
    escaped.push_back(HexDigits[byte >> 4]);
    escaped.push_back(HexDigits[byte & 0x0F]);
  }
  return escaped;
}

bool HoldsControlByte(std::string_view text) {
  // Stops at the first hit; an empty text holds none.
  for (char c : text)
    if (IsControlByte(static_cast<unsigned char>(c))) return true;
  return false;
}

}  // namespace platform
