// A gzip stream formed as a document is written: each piece of the document is fed to zlib's
// deflate as it is written, and the compressed bytes that come out are appended for the caller to
// write beside it, so the document is never read back or held whole. Touches no file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace roster {

// The deflate parameters of the pages' copies, all of them here (docs/performance.md has the
// measurements). The level: on a full board (32,767 files) the copies of level 6 hold 2.9 MB and
// add about 0.35 s to a run; level 4 takes half that time for 10% more bytes, level 1 a quarter
// for a third more. The copies are made once a run and sent on every request.
inline constexpr int PageGzipLevel = 6;
// The window, 32 KiB: a smaller one makes the copies larger (14 bits: 8% more).
inline constexpr int PageGzipWindowBits = 15;
// The memory of deflate's hash table and block, 192 KiB a stream with the window, against 256 KiB
// at zlib's default of 8, for 0.1% more bytes in all.html.gz and no more time; a run with pages
// writes four copies at once (three lists' pages and an area's).
inline constexpr int PageGzipMemoryLevel = 7;

struct DeflateState;  // zlib's stream, kept out of the header

struct GzipStream {
  std::unique_ptr<DeflateState> State;  // empty when no stream is open
  GzipStream();
  ~GzipStream();
  GzipStream(GzipStream&&) noexcept;
  GzipStream& operator=(GzipStream&&) noexcept;
};

// Opens the stream with a gzip header whose comment is the text given (Latin-1, no NUL: the
// copy's mark, page_mark.h) and no file name or time, so the same document always gives the same
// bytes. The state of the stream finished last is reset and taken again when it has the level,
// so streams made one after another share one. Throws std::bad_alloc when zlib has no memory;
// nothing else fails.
void StartGzip(GzipStream& stream, int level, std::string_view comment);

// Compresses the bytes and appends what deflate gives out so far to out. The stream must be open.
void AppendGzip(GzipStream& stream, std::string_view bytes, std::string& out);

// Ends the stream: appends the rest of the compressed bytes and the gzip trailer (CRC-32 and
// length) to out, and closes the stream; its state is kept for the next StartGzip. The stream must
// be open.
void FinishGzip(GzipStream& stream, std::string& out);

}  // namespace roster
