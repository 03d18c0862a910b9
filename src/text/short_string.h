// ShortString<N>: a length byte followed by up to N single-byte characters, laid out exactly as
// the board's records store it, with its comparison, search, piece and join, and the rules for
// writing characters, strings and integers with a field width.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace text {

template <int N>
struct ShortString {
  static_assert(N >= 1 && N <= 255, "a ShortString holds 1 to 255 characters");
  static constexpr int Capacity = N;

  std::uint8_t Length = 0;
  char Chars[N] = {};

  ShortString() = default;
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: assignment keeps the first N

  // Keeps the first N characters of a longer value.
  void Assign(std::string_view text) {
    std::size_t count = std::min<std::size_t>(text.size(), N);
    if (count > 0) std::memcpy(Chars, text.data(), count);
    Length = static_cast<std::uint8_t>(count);
  }

  // The text as stored. A stored length above the capacity (a damaged record) is cut to the
  // capacity, so nothing is ever read outside the field.
  std::string_view View() const {
    return std::string_view(Chars, std::min<std::size_t>(Length, N));
  }
  int Size() const { return static_cast<int>(View().size()); }
  std::string Text() const { return std::string(View()); }
};

// The same layout as a record field: capacity + 1 bytes, no padding.
static_assert(sizeof(ShortString<12>) == 13);
static_assert(sizeof(ShortString<1>) == 2);

// Byte-by-byte comparison as unsigned values; a proper prefix is the smaller. Returns <0, 0, >0.
inline int CompareText(std::string_view a, std::string_view b) {
  // std::char_traits<char> compares as unsigned char, which is the order wanted here.
  return a.compare(b);
}

inline bool TextLess(std::string_view a, std::string_view b) { return CompareText(a, b) < 0; }

// Position (from 1) of the leftmost occurrence of needle in haystack, or 0. An empty needle is
// found at position 1.
inline int FindText(std::string_view needle, std::string_view haystack) {
  if (needle.empty()) return 1;
  std::size_t at = haystack.find(needle);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// The piece of text from position start (from 1) of count characters: a start below 1 counts as
// 1, a start beyond the end gives the empty text, the count is cut to what is there.
inline std::string_view PieceOf(std::string_view text, int start, int count) {
  if (start < 1) start = 1;
  if (count <= 0 || start > static_cast<int>(text.size())) return {};
  std::size_t from = static_cast<std::size_t>(start - 1);
  return text.substr(from, static_cast<std::size_t>(count));
}

// Joining cuts the result at 255 characters.
inline std::string JoinText(std::string_view a, std::string_view b) {
  std::string joined;
  joined.reserve(std::min<std::size_t>(a.size() + b.size(), 255));
  joined.append(a.substr(0, std::min<std::size_t>(a.size(), 255)));
  if (joined.size() < 255) joined.append(b.substr(0, 255 - joined.size()));
  return joined;
}

// Writing with a width. Each appends to out.
// A character: w - 1 spaces before it when w is above 1.
inline void AppendCharWithWidth(std::string& out, char c, int width) {
  if (width > 1) out.append(static_cast<std::size_t>(width - 1), ' ');
  out.push_back(c);
}

// A string: w - length spaces before it when that is positive; never cut.
inline void AppendTextWithWidth(std::string& out, std::string_view text, int width) {
  if (width > static_cast<int>(text.size()))
    out.append(static_cast<std::size_t>(width) - text.size(), ' ');
  out.append(text);
}

// An integer in decimal, "-" ahead of a negative value, right-aligned in w columns, never cut.
inline void AppendIntWithWidth(std::string& out, long long value, int width) {
  AppendTextWithWidth(out, std::to_string(value), width);
}

// An integer turned into a string without width: its decimal digits alone.
inline std::string IntText(long long value) { return std::to_string(value); }

// The decimal digits of a value of 0 or more, with zeros put before them up to width characters
// ("07" for 7 in two); a longer text stays whole.
inline std::string ZeroPadded(long long value, int width) {
  std::string digits = std::to_string(value);
  if (width > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return digits;
}

}  // namespace text
