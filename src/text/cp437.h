// Code page 437, the board's character set, decoded to Unicode for the HTML pages and the feed:
// text appended decoded and HTML-escaped, and the check that decides whether an option text the
// operator typed is UTF-8 or code page 437. None of these can fail: every byte has a character,
// and every character appended is one that XML 1.0 allows.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Appends the bytes decoded from code page 437 as UTF-8, with & < > " ' written as character
// references, so the text is safe both between tags and inside a quoted attribute. Bytes 1 to 31
// and 127 become the graphic characters that the code page gives them (a smiling face for 1, a
// house for 127) and byte 0 a space, so no control character ever reaches a page.
void AppendCp437Html(std::string& out, std::string_view bytes);

// Returns true when the bytes are well-formed UTF-8: every sequence in its shortest form, no
// surrogate halves (U+D800 to U+DFFF), nothing above U+10FFFF, nothing cut short.
bool IsValidUtf8(std::string_view bytes);

// Appends an option text (a heading, a phone message) escaped as AppendCp437Html does. A text of
// well-formed UTF-8 that holds a character above U+007F and no C1 control character (U+0080 to
// U+009F, which nobody types but which pairs of code page 437 box-drawing and accented bytes can
// form) is taken as UTF-8; any other text, one of ASCII only among them, is decoded from code page
// 437, whose control bytes are graphic characters. In a text taken as UTF-8 every control
// character but tab, line feed and carriage return, and U+FFFE and U+FFFF, becomes U+FFFD (the
// replacement character), so that a page or feed holds only characters that XML 1.0 allows
// whatever the text. A text that fills the capacity of the option that holds it (capacity above
// 0) may have been cut inside a character: when it is UTF-8 but for a character cut short at its
// end, that piece is dropped and the rest is taken as UTF-8.
void AppendOptionTextHtml(std::string& out, std::string_view bytes, std::size_t capacity = 0);

}  // namespace text
