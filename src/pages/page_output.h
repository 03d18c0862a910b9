// A document of the page directory (a page or the feed) written with its gzip copy beside it
// under the name with ".gz" (all.html.gz), for a web server that sends a compressed copy where
// it finds one (nginx's gzip_static): every byte written to the document is fed to the copy's
// deflate stream at once, so the copy is made in the same pass. Both are output files
// (temporary_files.h), published with the rest of the run, and the copy gets the document's
// modification time when both are closed. The copy's deflate stream is opened by the first write
// and freed by the close, so a document created early and written late (the entry page, the feed)
// holds no stream meanwhile. Every function sets the pending result on failure, as text_output.h
// does.
#pragma once

#include <string>
#include <string_view>

#include "pages/gzip_stream.h"
#include "platform/files/text_output.h"

namespace roster {

struct PageOutput {
  platform::TextFileOut File;
  platform::TextFileOut Copy;  // the gzip copy
  GzipStream Gzip;             // open from the first write to the close
};

// The copy's name in the page directory: the document's name and ".gz".
std::string CompressedName(std::string_view name);

// Creates the document's temporary file for the final name, and the copy's for its name, both
// with roster's mark (page_mark.h: the copy's gzip header carries it), as CreateOutputFile does.
void CreatePageOutput(PageOutput& output, int directory, std::string_view name);

// Writes the bytes to the document and their compressed form to the copy (WriteTextBytes), the
// copy's stream opened first when this is the first write. Throws std::bad_alloc when zlib has no
// memory for the stream (StartGzip).
void WritePageOutput(PageOutput& output, std::string_view bytes);

// Ends the copy's stream, writes both out, gives the copy the document's modification time and
// closes both, synced for publication (CloseTextFile).
void ClosePageOutput(PageOutput& output);

}  // namespace roster
