// ShortString<N>: a length byte followed by up to N single-byte characters, laid out exactly as
// the board's records store it, with its comparison, search, piece and join, and the rules for
// writing a text with a field width and an integer as digits. Nothing here can fail: a text too
// long for its place is cut, never refused.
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

  // Stores the text; of a longer one only the first N characters are kept.
  void Assign(std::string_view text) {
    std::size_t count = std::min<std::size_t>(text.size(), N);
    if (count > 0) std::memcpy(Chars, text.data(), count);
    Length = static_cast<std::uint8_t>(count);
  }

  // Returns the text as stored. A stored length above the capacity (a damaged record) is cut to
  // the capacity, so nothing is ever read outside the field.
  std::string_view View() const {
    return std::string_view(Chars, std::min<std::size_t>(Length, N));
  }
  // The length of View(), and a copy of it.
  int Size() const { return static_cast<int>(View().size()); }
  std::string Text() const { return std::string(View()); }
};

// The same layout as a record field: capacity + 1 bytes, no padding.
static_assert(sizeof(ShortString<12>) == 13);
static_assert(sizeof(ShortString<1>) == 2);

// Compares byte by byte as unsigned values; a proper prefix is the smaller. Returns <0, 0, >0.
inline int CompareText(std::string_view a, std::string_view b) {
  // std::char_traits<char> compares as unsigned char, which is the order wanted here.
  return a.compare(b);
}

// True when a comes before b in the order of CompareText.
inline bool TextLess(std::string_view a, std::string_view b) { return CompareText(a, b) < 0; }

// Returns the position (from 1) of the leftmost occurrence of needle in haystack, or 0 when there
// is none. An empty needle is found at position 1.
inline int FindText(std::string_view needle, std::string_view haystack) {
  if (needle.empty()) return 1;
  std::size_t at = haystack.find(needle);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// Returns the piece of text from position start (from 1) of count characters: a start below 1
// counts as 1, a start beyond the end or a count of 0 or less gives the empty text, the count is
// cut to what is there.
inline std::string_view PieceOf(std::string_view text, int start, int count) {
  if (start < 1) start = 1;
  if (count <= 0 || start > static_cast<int>(text.size())) return {};
  std::size_t from = static_cast<std::size_t>(start - 1);
  return text.substr(from, static_cast<std::size_t>(count));
}

// Returns a followed by b, cut at 255 characters.
inline std::string JoinText(std::string_view a, std::string_view b) {
  std::string joined;
  joined.reserve(std::min<std::size_t>(a.size() + b.size(), 255));
  joined.append(a.substr(0, std::min<std::size_t>(a.size(), 255)));
  if (joined.size() < 255) joined.append(b.substr(0, 255 - joined.size()));
  return joined;
}

// Appends the text to out right-aligned in width columns: width - length spaces before it when
// that is positive. A longer text is never cut.
inline void AppendTextWithWidth(std::string& out, std::string_view text, int width) {
  if (width > static_cast<int>(text.size()))
    out.append(static_cast<std::size_t>(width) - text.size(), ' ');
  out.append(text);
}

// Returns the integer in decimal, "-" ahead of a negative value, with no width: its digits alone.
// True when the text holds nothing but spaces (or nothing at all), as an unset heading does.
inline bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

inline std::string IntText(long long value) { return std::to_string(value); }

// Returns the decimal digits of a value of 0 or more, with zeros put before them up to width
// characters ("07" for 7 in two); a longer text stays whole. A negative value gets the zeros
// before its "-".
inline std::string ZeroPadded(long long value, int width) {
  std::string digits = std::to_string(value);
  if (width > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return digits;
}

}  // namespace text
