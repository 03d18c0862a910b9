// The code page 437 table, its HTML form built from it at compile time (each byte's text packed
// to be stored whole, and the plain bytes, which stand for themselves, found sixteen at a time),
// and the UTF-8 check for option texts.
#include "text/cp437.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text {
namespace {

// The character that each byte stands for. 32 to 126 are ASCII; 1 to 31 and 127 are the code
// page's graphic characters, not controls; byte 0, an empty cell on a text screen, is a space.
constexpr char32_t CodePoints[256] = {
    // 0x00: blank, then the graphic characters of the control bytes
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    // 0x20: ASCII
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E,
    0x2302,  // 0x7F: the house
    // 0x80: accented letters and currency signs
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    // 0xB0: shades, box drawing and blocks
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // 0xE0: Greek letters and mathematical signs; 0xFF is the no-break space
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// A short text held in place: a byte's UTF-8 (at most 3 bytes) or its HTML reference (at most 6).
struct Piece {
  char Text[6] = {};
  std::uint8_t Length = 0;

  constexpr std::string_view View() const { return std::string_view(Text, Length); }
};

// Utf8Of writes at most three bytes: it relies on every character of the table lying below
// U+10000.
constexpr bool AllBelowU10000() {
  for (char32_t codePoint : CodePoints)
    if (codePoint >= 0x10000) return false;
  return true;
}
static_assert(AllBelowU10000());

constexpr Piece Utf8Of(char32_t codePoint) {
  Piece piece;
  auto put = [&piece](std::uint32_t byte) { piece.Text[piece.Length++] = static_cast<char>(byte); };
  const auto c = static_cast<std::uint32_t>(codePoint);
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else {  // every character of the table lies below U+10000
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return piece;
}

template <std::size_t N>
constexpr Piece Literal(const char (&text)[N]) {
  Piece piece;
  for (std::size_t i = 0; i + 1 < N; ++i) piece.Text[piece.Length++] = text[i];
  return piece;
}

// The characters that HTML gives a meaning to, as references; any other character as UTF-8.
constexpr Piece HtmlOf(char32_t codePoint) {
  switch (codePoint) {
    case U'&':
      return Literal("&amp;");
    case U'<':
      return Literal("&lt;");
    case U'>':
      return Literal("&gt;");
    case U'"':
      return Literal("&quot;");
    case U'\'':
      return Literal("&#39;");
    default:
      return Utf8Of(codePoint);
  }
}

// Each byte's HTML text.
struct PieceTable {
  Piece Html[256];
};

constexpr PieceTable MakePieceTable() {
  PieceTable table;
  for (int byte = 0; byte < 256; ++byte) table.Html[byte] = HtmlOf(CodePoints[byte]);
  return table;
}

constexpr PieceTable Pieces = MakePieceTable();

// The bytes whose HTML text is the byte itself: ASCII from the space to the tilde, but & < > " '.
constexpr bool IsPlain(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x7E && byte != '&' && byte != '<' && byte != '>' && byte != '"' &&
         byte != '\'';
}

// Each byte's HTML text packed into eight bytes, to be stored whole: the text (at most six
// bytes), padding, and its length in the last byte.
constexpr std::size_t PackedSize = 8;
constexpr std::size_t LengthAt = PackedSize - 1;

struct PackedTable {
  char Bytes[256][PackedSize] = {};
};

constexpr PackedTable MakePackedTable() {
  PackedTable table;
  for (int byte = 0; byte < 256; ++byte) {
    const Piece& piece = Pieces.Html[byte];
    for (std::size_t i = 0; i < piece.Length; ++i) table.Bytes[byte][i] = piece.Text[i];
    table.Bytes[byte][LengthAt] = static_cast<char>(piece.Length);
  }
  return table;
}

constexpr PackedTable Packed = MakePackedTable();

// The table agrees with the plain bytes: each is its own one-byte text, and no other byte is.
constexpr bool PlainBytesStandForThemselves() {
  for (int byte = 0; byte < 256; ++byte) {
    const Piece& piece = Pieces.Html[byte];
    const bool itself = piece.Length == 1 && static_cast<unsigned char>(piece.Text[0]) == byte;
    if (itself != IsPlain(static_cast<unsigned char>(byte))) return false;
    if (piece.Length > LengthAt) return false;
  }
  return true;
}
static_assert(PlainBytesStandForThemselves());

// The most bytes of text that one byte becomes ("&quot;").
constexpr std::size_t LongestPiece = 6;

#if defined(__SSE2__)
// A bit for each of the sixteen bytes that is not plain. Plain is above 0x1F and below 0x7F as
// signed bytes (0x80 to 0xFF are negative), and none of " (0x22), & ' (0x26, 0x27: 0x27 with the
// low bit set) or < > (0x3C, 0x3E: 0x3E with the second bit set).
[[gnu::always_inline]] inline unsigned NotPlain(__m128i v) {
  const __m128i inRange =
      _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
  const __m128i special = _mm_or_si128(
      _mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
      _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8('\'')),
                   _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(2)), _mm_set1_epi8('>'))));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(special, inRange))) ^ 0xFFFFu;
}

__m128i Load16(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Eight bytes in the low half; the high half zero.
__m128i Load8(const unsigned char* at) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
}

// Four bytes in the lowest quarter; the rest zero.
__m128i Load4(const unsigned char* at) {
  std::int32_t word;
  std::memcpy(&word, at, sizeof word);
  return _mm_cvtsi32_si128(word);
}
#endif

// The number of plain bytes at the start of the bytes from at to end.
std::size_t PlainRun(const unsigned char* at, const unsigned char* end) {
  const auto count = static_cast<std::size_t>(end - at);
#if defined(__SSE2__)
  // Sixteen bytes at a time, and what is left after them in one step that reads only bytes of
  // the text: the last sixteen again, or the first and last eight (or four) of a shorter text,
  // which overlap. A bit of the overlapping step stands for the byte it was loaded from.
  std::size_t done = 0;
  for (; count - done >= 16; done += 16)
    if (const unsigned bad = NotPlain(Load16(at + done)); bad != 0)
      return done + static_cast<std::size_t>(std::countr_zero(bad));
  const std::size_t left = count - done;
  if (left == 0) return count;
  if (count >= 16) {
    const unsigned bad = NotPlain(Load16(end - 16));
    return bad == 0 ? count : count - 16 + static_cast<std::size_t>(std::countr_zero(bad));
  }
  if (left >= 8) {
    const unsigned bad = NotPlain(_mm_unpacklo_epi64(Load8(at), Load8(end - 8)));
    if (bad == 0) return count;
    const auto first = static_cast<std::size_t>(std::countr_zero(bad));
    return first < 8 ? first : count - 16 + first;
  }
  if (left >= 4) {
    const unsigned bad = NotPlain(_mm_unpacklo_epi32(Load4(at), Load4(end - 4))) & 0xFFu;
    if (bad == 0) return count;
    const auto first = static_cast<std::size_t>(std::countr_zero(bad));
    return first < 4 ? first : count - 8 + first;
  }
#endif
  std::size_t run = 0;
  while (run < count && IsPlain(at[run])) ++run;
  return run;
}

// The room a buffer needs past the longest texts of its bytes: a step may store sixteen bytes
// where it keeps fewer.
constexpr std::size_t StoreSlack = 16;
static_assert(StoreSlack >= PackedSize);

// The bytes written into a buffer with room for LongestPiece bytes per byte and StoreSlack more:
// a plain run sixteen bytes at a time (stored whole, the end moved on past its plain bytes), every
// other byte, and a plain run's last few, as its packed text (stored whole, the end moved on by its
// length). Returns the end of what was written.
char* WriteHtml(char* into, const unsigned char* at, const unsigned char* end) {
  while (at < end) {
#if defined(__SSE2__)
    if (end - at >= 16 && IsPlain(*at)) {
      const __m128i block = Load16(at);
      const unsigned bad = NotPlain(block);
      const auto run = bad == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(bad));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(into), block);
      into += run;
      at += run;
      continue;
    }
#endif
    const char* packed = Packed.Bytes[*at++];
    std::memcpy(into, packed, PackedSize);
    into += static_cast<unsigned char>(packed[LengthAt]);
  }
  return into;
}

// What a lead byte asks of the bytes after it: how many make the sequence, and the range of the
// first of them (the later ones are 80 to BF). Length 0 for a byte that starts no sequence.
struct SequenceShape {
  std::size_t Length;
  unsigned char Lowest;
  unsigned char Highest;
};

SequenceShape ShapeOfLead(unsigned char lead) {
  if (lead < 0x80) return {1, 0x80, 0xBF};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};  // shorter forms of U+0000 to U+07FF
  if (lead == 0xED) return {3, 0x80, 0x9F};  // surrogate halves
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};  // shorter forms of U+0000 to U+FFFF
  if (lead == 0xF4) return {4, 0x80, 0x8F};  // above U+10FFFF
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  return {0, 0, 0};  // a continuation byte, C0 and C1 (overlong), or F5 to FF
}

// True when the bytes from at on, up to count of them, are what the sequence of that shape needs
// after its lead.
bool ContinuationsFit(std::string_view bytes, std::size_t at, std::size_t count,
                      const SequenceShape& shape) {
  for (std::size_t i = 1; i <= count; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    const unsigned char low = i == 1 ? shape.Lowest : 0x80;
    const unsigned char high = i == 1 ? shape.Highest : 0xBF;
    if (next < low || next > high) return false;
  }
  return true;
}

// The length of the well-formed UTF-8 sequence that starts at bytes[at], or 0 when none does.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at) {
  const SequenceShape shape = ShapeOfLead(static_cast<unsigned char>(bytes[at]));
  if (shape.Length == 0 || bytes.size() - at < shape.Length) return 0;
  return ContinuationsFit(bytes, at, shape.Length - 1, shape) ? shape.Length : 0;
}

// The bytes less a character cut short at their end (a lead byte and fewer of the bytes it needs
// than it asks for, each in its range); the bytes as given when they end in any other way.
std::string_view WithoutCutCharacter(std::string_view bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const std::size_t at = bytes.size() - back;
    const SequenceShape shape = ShapeOfLead(static_cast<unsigned char>(bytes[at]));
    if (shape.Length == 0) continue;  // a continuation byte: the lead is further back
    if (shape.Length > back && ContinuationsFit(bytes, at, back - 1, shape))
      return bytes.substr(0, at);
    break;
  }
  return bytes;
}

// U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
bool IsC1Control(std::string_view sequence) {
  return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
         static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

// True when every sequence of the text is well-formed UTF-8 and, unless c1Allowed, none is a C1
// control character.
bool WellFormedUtf8(std::string_view bytes, bool c1Allowed) {
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t length = Utf8SequenceLength(bytes, at);
    if (length == 0) return false;
    if (!c1Allowed && IsC1Control(bytes.substr(at, length))) return false;
    at += length;
  }
  return true;
}

// True when every byte of the text is below 128.
bool IsAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// U+FFFD, which stands in a page for a character that no page may hold.
constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// U+FFFE and U+FFFF, EF BF BE and EF BF BF in UTF-8: the characters above U+001F that XML 1.0
// leaves out (the surrogate halves aside, which well-formed UTF-8 never holds).
bool IsXmlNoncharacter(std::string_view sequence) {
  return sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF";
}

// The text from its first byte that is not plain on, a slice at a time through a buffer with room
// for the longest text of every byte. Kept out of line, so that a plain text needs no buffer.
[[gnu::noinline]] void AppendRest(std::string& out, const unsigned char* at,
                                  const unsigned char* end) {
  constexpr std::size_t Slice = 256;
  char buffer[Slice * LongestPiece + StoreSlack];
  while (at < end) {
    const auto* sliceEnd = end - at > static_cast<std::ptrdiff_t>(Slice) ? at + Slice : end;
    const char* written = WriteHtml(buffer, at, sliceEnd);
    out.append(buffer, static_cast<std::size_t>(written - buffer));
    at = sliceEnd;
  }
}

}  // namespace

void AppendCp437Html(std::string& out, std::string_view bytes) {
  // Most texts are plain throughout: they go in whole.
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = at + bytes.size();
  const std::size_t run = PlainRun(at, end);
  out.append(bytes.data(), run);
  if (run < bytes.size()) AppendRest(out, at + run, end);
}

bool IsValidUtf8(std::string_view bytes) { return WellFormedUtf8(bytes, true); }

void AppendOptionTextHtml(std::string& out, std::string_view bytes, std::size_t capacity) {
  if (capacity > 0 && bytes.size() == capacity && !WellFormedUtf8(bytes, false)) {
    const std::string_view whole = WithoutCutCharacter(bytes);
    if (whole.size() < bytes.size() && WellFormedUtf8(whole, false)) bytes = whole;
  }
  if (!WellFormedUtf8(bytes, false) || IsAscii(bytes)) {
    AppendCp437Html(out, bytes);
    return;
  }
  // Unicode text: the characters XML gives a meaning to escaped through the table, the controls
  // but tab, line feed and carriage return and the two noncharacters XML forbids as U+FFFD, the
  // rest as given.
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      if (byte == '\t' || byte == '\n' || byte == '\r') {
        out.push_back(static_cast<char>(byte));
      } else if (byte < 0x20 || byte == 0x7F) {
        out.append(ReplacementCharacter);
      } else {
        out.append(Pieces.Html[byte].View());
      }
      ++at;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(bytes, at);
    assert(length > 1);  // the text is well-formed UTF-8
    const std::string_view sequence = bytes.substr(at, length);
    out.append(IsXmlNoncharacter(sequence) ? ReplacementCharacter : sequence);
    at += length;
  }
}

}  // namespace text
