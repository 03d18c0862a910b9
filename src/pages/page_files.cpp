// The pages' files: created, started, filled row by row and finished, each piece written out as
// soon as it is formed.
#include "pages/page_files.h"

#include <string>

#include "pages/page_mark.h"
#include "platform/clock.h"
#include "platform/publication/publish_directories.h"
#include "platform/publication/temporary_files.h"
#include "platform/run_error.h"

namespace roster {
namespace {

// The piece of a page being formed; kept between calls so that its room is reused.
std::string Piece;

void WritePiece(PageFile& page, platform::FailureSite site) {
  WritePageOutput(page.File, Piece);
  platform::CheckIo(site);
}

}  // namespace

int OpenPageDirectory(std::string_view path) {
  const int directory = platform::OpenOutputDirectory(path);
  platform::CheckIo(platform::OpenPageDirectorySite);
  return directory;
}

void CreatePageFile(PageFile& page, int directory, std::string_view name) {
  CreatePageOutput(page.File, directory, name);
  platform::CheckIo(platform::CreatePageSite);
}

void StartPageFile(PageFile& page, const PageTop& top, const BoardConfig& board) {
  Piece.clear();
  AppendPageStart(Piece, top, page.Tally, board);
  WritePiece(page, platform::PageStartSite);
}

void WritePageRow(PageFile& page, std::string_view row, const ShortString<1>& area,
                  const BoardConfig& board, bool threeLines) {
  Piece.clear();
  AppendSectionFor(Piece, page.Section, area, board, threeLines);
  Piece.append(row);
  WritePiece(page, platform::PageRowSite);
}

void FinishPageFile(PageFile& page) {
  Piece.clear();
  AppendPageFinish(Piece, page.Section);
  WritePiece(page, platform::PageFinishSite);
  ClosePageOutput(page.File);  // both synced to disk, then closed
  platform::CheckIo(platform::ClosePageSite);
}

// A run that passes midnight between the two readings reads both again.
RunMoment MomentOfRun() {
  platform::CalendarReading day = platform::ReadCalendar();
  platform::ClockReading time = platform::ReadClock();
  if (platform::ReadCalendar().Day != day.Day) {
    day = platform::ReadCalendar();
    time = platform::ReadClock();
  }
  return {.Year = day.Year,
          .Month = day.Month,
          .Day = day.Day,
          .Hours = time.Hours,
          .Minutes = time.Minutes,
          .UtcOffsetMinutes = platform::ReadUtcOffsetMinutes()};
}

}  // namespace roster
