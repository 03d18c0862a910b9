// A document and its gzip copy, written side by side.
#include "pages/page_output.h"

#include "pages/page_mark.h"
#include "platform/io_result.h"
#include "platform/publication/publication.h"
#include "platform/publication/publish_directories.h"
#include "platform/publication/temporary_files.h"

namespace roster {

std::string CompressedName(std::string_view name) { return std::string(name) + ".gz"; }

void CreatePageOutput(PageOutput& output, int directory, std::string_view name) {
  platform::CreateOutputFile(output.File, directory, name, &PageMark());
  platform::CreateOutputFile(output.Copy, directory, CompressedName(name), &PageMark());
  if (platform::IoResultPending()) return;
  StartGzip(output.Gzip, PageGzipLevel, GzipComment());
}

void WritePageOutput(PageOutput& output, std::string_view bytes) {
  if (platform::IoResultPending()) return;
  platform::WriteTextBytes(output.File, bytes);
  output.Compressed.clear();
  AppendGzip(output.Gzip, bytes, output.Compressed);
  platform::WriteTextBytes(output.Copy, output.Compressed);
}

void ClosePageOutput(PageOutput& output) {
  if (platform::IoResultPending()) return;
  output.Compressed.clear();
  FinishGzip(output.Gzip, output.Compressed);
  platform::WriteTextBytes(output.Copy, output.Compressed);
  platform::GiveModificationTime(output.File, output.Copy);
  platform::CloseTextFile(output.File);  // synced to disk, then closed
  platform::CloseTextFile(output.Copy);
}

}  // namespace roster
