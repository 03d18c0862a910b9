// Code page 437 decoding, through the HTML text of each byte, against the C library's converter;
// the graphic characters of the control bytes; HTML escaping; and the UTF-8 check that decides how
// an option text is read.
#include "text/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>
#include <string_view>

namespace text {
namespace {

// The C library's own conversion of one byte, or "" when it has none.
std::string IconvCp437(unsigned char byte) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return "";
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* inAt = in;
  char* outAt = out;
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof out;
  std::size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1)) return "";
  return std::string(out, outAt);
}

std::string Html(std::string_view bytes) {
  std::string out;
  AppendCp437Html(out, bytes);
  return out;
}

std::string OptionHtml(std::string_view bytes) {
  std::string out;
  AppendOptionTextHtml(out, bytes);
  return out;
}

// The HTML text of one byte.
std::string HtmlOfByte(int byte) { return Html(std::string(1, static_cast<char>(byte))); }

// The characters that HTML gives a meaning to, and their references.
struct Escaped {
  char Byte;
  const char* Reference;
};
constexpr Escaped EscapedBytes[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}};

bool IsEscaped(int byte) {
  for (const Escaped& escaped : EscapedBytes)
    if (static_cast<unsigned char>(escaped.Byte) == byte) return true;
  return false;
}

// True when the UTF-8 text holds a C0 control, DEL or a C1 control (C2 80 to C2 9F).
bool HoldsControlCharacter(std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && at + 1 < utf8.size() && static_cast<unsigned char>(utf8[at + 1]) <= 0x9F)
      return true;
  }
  return false;
}

TEST(Cp437Test, PrintableBytesDecodeAsTheCLibraryDecodesThem) {
  ASSERT_EQ(IconvCp437('A'), "A") << "the C library has no CP437 converter";
  for (int byte = 32; byte < 256; ++byte) {
    if (byte == 127 || IsEscaped(byte)) continue;
    EXPECT_EQ(HtmlOfByte(byte), IconvCp437(static_cast<unsigned char>(byte))) << "byte " << byte;
  }
  // The characters that HTML gives a meaning to decode as themselves and are written as references.
  for (const Escaped& escaped : EscapedBytes) {
    const auto byte = static_cast<unsigned char>(escaped.Byte);
    EXPECT_EQ(IconvCp437(byte), std::string(1, escaped.Byte));
    EXPECT_EQ(HtmlOfByte(byte), escaped.Reference);
  }
}

TEST(Cp437Test, ControlBytesShowTheirGlyphsAndByteZeroIsABlank) {
  // Bytes 1 to 31 in order, as the code page draws them on a text screen.
  const std::string glyphs[] = {"☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂",
                                "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§", "▬",
                                "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
  for (int byte = 1; byte <= 31; ++byte)
    EXPECT_EQ(HtmlOfByte(byte), glyphs[byte - 1]) << "byte " << byte;
  EXPECT_EQ(HtmlOfByte(127), "⌂");
  EXPECT_EQ(HtmlOfByte(0), " ");
  // No byte at all becomes a control character (C0, DEL or C1), which a page must not hold, and
  // the text of every byte is well-formed UTF-8.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string html = HtmlOfByte(byte);
    EXPECT_FALSE(HoldsControlCharacter(html)) << "byte " << byte;
    EXPECT_TRUE(IsValidUtf8(html)) << "byte " << byte;
  }
}

TEST(Cp437Test, HtmlTextIsDecodedAndEscaped) {
  struct Case {
    std::string bytes, html;
  } cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"Tom & Jerry's \"best\"", "Tom &amp; Jerry&#39;s &quot;best&quot;"},
      {"&amp;", "&amp;amp;"},
      {"\xC9\xCD\xCD Best \xCD\xCD\xBB", "╔══ Best ══╗"},
      {"Caf\x82 Z\x81rich \xAE\xE1\xAF \xAB", "Café Zürich «ß» ½"},
      {std::string("A\0B\x01\r\n", 6), "A B☺♪◙"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Html(c.bytes), c.html) << c.bytes;
}

TEST(Cp437Test, AnyTextIsTheTextsOfItsBytesOneAfterAnother) {
  // Random texts of every length up to 600 (past the slices and the sixteen-byte steps the
  // escaping works in), some of any bytes, some mostly plain with a byte of another kind here and
  // there, appended to what the string already holds.
  std::string byteText[256];
  for (int byte = 0; byte < 256; ++byte) byteText[byte] = HtmlOfByte(byte);
  std::mt19937 random(1988);
  for (int round = 0; round < 4000; ++round) {
    const std::size_t length = random() % 600;
    const bool mostlyPlain = round % 2 == 0;
    std::string bytes;
    std::string expected = "before";
    for (std::size_t i = 0; i < length; ++i) {
      int byte = static_cast<int>(random() % 256);
      if (mostlyPlain && random() % 20 != 0) byte = 0x20 + static_cast<int>(random() % 95);
      bytes.push_back(static_cast<char>(byte));
      expected += byteText[byte];
    }
    std::string out = "before";
    AppendCp437Html(out, bytes);
    ASSERT_EQ(out, expected) << "round " << round << ", length " << length;
  }
}

TEST(Cp437Test, WellFormedUtf8) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"Caf\xC3\xA9", true},            // é
      {"\xE2\x82\xAC", true},           // €
      {"\xF0\x9F\x94\x92", true},       // U+1F512
      {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
      {"\xC2\x80", true},               // U+0080, a C1 control but well formed
      {"\xC3", false},                  // cut short
      {"\xE2\x82", false},              // cut short
      {"\x80", false},                  // a continuation byte alone
      {"\xC0\xAF", false},              // overlong /
      {"\xE0\x80\xAF", false},          // overlong /
      {"\xF0\x8F\xBF\xBF", false},      // overlong U+FFFF
      {"\xED\xA0\x80", false},          // surrogate half U+D800
      {"\xF4\x90\x80\x80", false},      // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", false},  // five-byte form
      {"Caf\x82", false},               // code page 437 é
      {"\xC9\xCD\xBB", false},          // code page 437 ╔═╗
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Cp437Test, OptionTextIsUtf8WhenItIsElseCodePage437) {
  struct Case {
    std::string bytes, html;
  } cases[] = {
      {"Caf\xC3\xA9 <Board>", "Café &lt;Board&gt;"},  // UTF-8, escaped
      {"Caf\x82 & Co", "Café &amp; Co"},              // code page 437
      {"\xC9\xCD\xBB", "╔═╗"},                        // code page 437 box drawing
      {"\xC2\x80", "┬Ç"},           // well formed, but a C1 control: code page 437
      {"Call\x01 me", "Call☺ me"},  // ASCII only: code page 437, a control byte shows its glyph
      {"\xE2\x82\xAC 5", "€ 5"},
      // In UTF-8 text what XML leaves out is U+FFFD; tab, line feed and carriage return stay.
      {"Board\xEF\xBF\xBE", "Board\uFFFD"},
      {"\xEF\xBF\xBF", "\uFFFD"},
      {"Caf\xC3\xA9\x01", "Café\uFFFD"},
      {std::string("\xC3\xA9\0\x1B[m\x7F", 7), "é\uFFFD\uFFFD[m\uFFFD"},
      {"\xC3\xA9\t\r\n", "é\t\r\n"},
      {"\xEF\xBF\xBD \xEF\xBF\xBC \xF4\x8F\xBF\xBF", "\uFFFD \uFFFC \U0010FFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(OptionHtml(c.bytes), c.html) << c.bytes;
}

// The UTF-8 of a code point.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

// True when the UTF-8 text holds a character that XML 1.0 leaves out or HTML takes for a
// control: a C0 control but tab, line feed and carriage return, DEL, a C1 control, U+FFFE, U+FFFF.
bool HoldsCharacterLeftOut(std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte == '\t' || byte == '\n' || byte == '\r') continue;
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && at + 1 < utf8.size() && static_cast<unsigned char>(utf8[at + 1]) <= 0x9F)
      return true;
    if (utf8.substr(at, 3) == "\xEF\xBF\xBE" || utf8.substr(at, 3) == "\xEF\xBF\xBF") return true;
  }
  return false;
}

TEST(Cp437Test, AnOptionTextOfAnyCharacterGivesOnlyCharactersXmlAllows) {
  // Every code point, in a text of UTF-8 (after an é) and alone, whose first byte may also make
  // a text of code page 437.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    for (const std::string& text : {"\xC3\xA9" + Utf8(c), Utf8(c)}) {
      const std::string html = OptionHtml(text);
      ASSERT_FALSE(HoldsCharacterLeftOut(html)) << "U+" << std::hex << static_cast<unsigned>(c);
      ASSERT_TRUE(IsValidUtf8(html)) << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
}

// A text that fills its option may have been cut inside a character: a UTF-8 text whose last
// character was cut short loses that piece, and only then; anything else is shown as before.
TEST(Cp437Test, AFullOptionTextCutInsideACharacterDropsThePiece) {
  const std::string full(57, 'x');  // with a three-byte piece, 60 bytes
  struct Case {
    std::string bytes;
    std::size_t capacity;
    std::string html;
  } cases[] = {
      {"Caf\xC3", 4, "Caf"},                                  // two-byte character, one byte kept
      {full + "\xE2\x82", 59, full},                          // euro sign, two of three bytes kept
      {full.substr(1) + "\xF0\x9F\x98", 59, full.substr(1)},  // four-byte character, three kept
      {"Caf\xC3", 5, "Caf├"},                                 // shorter than the option: never cut
      {"Caf\xC3", 0, "Caf├"},                                 // no capacity given
      {"Caf\xC3\xA9", 5, "Café"},                             // whole: nothing dropped
      {"\xC9\xCD\xBB", 3, "╔═╗"},  // code page 437 text stays code page 437
      {"\x82\xC3", 2, "é├"},       // not UTF-8 before the piece: code page 437
      {"ab\xE0\x80", 4, "abαÇ"},   // E0 80 starts no character: code page 437
  };
  for (const Case& c : cases) {
    std::string out;
    AppendOptionTextHtml(out, c.bytes, c.capacity);
    EXPECT_EQ(out, c.html) << c.bytes;
  }
}

}  // namespace
}  // namespace text
