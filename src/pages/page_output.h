// A document of the page directory (a page or the feed) written with its gzip copy beside it
// under the name with ".gz" (all.html.gz), for a web server that sends a compressed copy where
// it finds one (nginx's gzip_static): the document's bytes wait until they make a piece of
// WaitingSize, which then goes to the copy's deflate stream and to the document's own buffer, so
// the copy is made in the same pass and deflate is called for large pieces rather than each row.
// Both are output files (temporary_files.h), published with the rest of the run, and the copy gets
// the document's modification time when both are closed. The copy's deflate stream is opened when
// the first piece goes to it and freed by the close, so a document created early and written late
// (the entry page, the feed) holds no stream meanwhile. Every function sets the pending result on
// failure, as text_output.h does.
#pragma once

#include <string>
#include <string_view>

#include "pages/gzip_stream.h"
#include "platform/files/text_output.h"

namespace roster {

// How many of a document's bytes wait to be deflated and written together.
inline constexpr std::size_t WaitingSize = 16 * 1024;

struct PageOutput {
  platform::TextFileOut File;
  platform::TextFileOut Copy;  // the gzip copy
  GzipStream Gzip;             // open from the first piece deflated to the close
  std::string Waiting;         // the document's bytes not yet deflated nor written to File
};

// The copy's name in the page directory: the document's name and ".gz".
std::string CompressedName(std::string_view name);

// Creates the document's temporary file for the final name, and the copy's for its name, both
// with roster's mark (page_mark.h: the copy's gzip header carries it), as CreateOutputFile does.
void CreatePageOutput(PageOutput& output, int directory, std::string_view name);

// Writes the bytes to the document (WriteTextBytes) and their compressed form to the copy, once
// they and the bytes before them make a piece of WaitingSize; the copy's stream is opened first
// when this is its first piece. Throws std::bad_alloc when zlib has no
// memory for the stream (StartGzip).
void WritePageOutput(PageOutput& output, std::string_view bytes);

// Ends the copy's stream, writes both out, gives the copy the document's modification time and
// closes both, synced for publication (CloseTextFile).
void ClosePageOutput(PageOutput& output);

}  // namespace roster
