// A document and its gzip copy, written side by side.
#include "pages/page_output.h"

#include "pages/page_mark.h"
#include "platform/io_result.h"
#include "platform/publication/publication.h"
#include "platform/publication/publish_directories.h"
#include "platform/publication/temporary_files.h"

namespace roster {
namespace {

// The copy's bytes that deflate gave out for one write, not yet written; one for every document,
// kept between calls so that its room is reused.
std::string Compressed;

// The copy is written out in whole pieces of this size, instead of text_output.h's 64 KB:
// deflate holds a block of its own before it gives it out, so the copy's buffer need not be
// large, and each page open at once (a list's, an area's) then keeps that less memory. Deflate's
// bytes go to the buffer in pieces of no more, so that it never grows past twice this.
constexpr std::size_t CopyWriteOut = 8 * 1024;

// Writes what deflate gave out to the copy, a piece at a time.
void WriteCompressed(PageOutput& output) {
  std::string_view rest = Compressed;
  while (!rest.empty()) {
    const std::string_view piece = rest.substr(0, CopyWriteOut);
    platform::WriteTextBytes(output.Copy, piece);
    platform::WriteOutWholePieces(output.Copy, CopyWriteOut);
    rest.remove_prefix(piece.size());
  }
}

// Opens the copy's stream unless it is open.
void OpenGzip(PageOutput& output) {
  if (!output.Gzip.State) StartGzip(output.Gzip, PageGzipLevel, GzipComment());
}

}  // namespace

std::string CompressedName(std::string_view name) { return std::string(name) + ".gz"; }

void CreatePageOutput(PageOutput& output, int directory, std::string_view name) {
  platform::CreateOutputFile(output.File, directory, name, &PageMark());
  platform::CreateOutputFile(output.Copy, directory, CompressedName(name), &PageMark());
}

namespace {

// Deflates the bytes into the copy and writes them to the document.
void WriteBoth(PageOutput& output, std::string_view bytes) {
  OpenGzip(output);
  Compressed.clear();
  AppendGzip(output.Gzip, bytes, Compressed);
  WriteCompressed(output);
  platform::WriteTextBytes(output.File, bytes);
}

void WriteWaiting(PageOutput& output) {
  WriteBoth(output, output.Waiting);
  output.Waiting.clear();
}

}  // namespace

void WritePageOutput(PageOutput& output, std::string_view bytes) {
  if (platform::IoResultPending()) return;
  // The bytes waiting never pass WaitingSize, so their room is taken once and never grows.
  if (output.Waiting.size() + bytes.size() > WaitingSize) {
    if (!output.Waiting.empty()) WriteWaiting(output);
    if (bytes.size() >= WaitingSize) {
      WriteBoth(output, bytes);
      return;
    }
  }
  if (output.Waiting.capacity() < WaitingSize) output.Waiting.reserve(WaitingSize);
  output.Waiting.append(bytes);
}

void ClosePageOutput(PageOutput& output) {
  if (platform::IoResultPending()) return;
  // Even a document with nothing written gets a whole gzip stream.
  WriteWaiting(output);
  std::string().swap(output.Waiting);
  Compressed.clear();
  FinishGzip(output.Gzip, Compressed);
  WriteCompressed(output);
  platform::GiveModificationTime(output.File, output.Copy);
  platform::CloseTextFile(output.File);  // synced to disk, then closed
  platform::CloseTextFile(output.Copy);
}

}  // namespace roster
