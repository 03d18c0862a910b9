// The pages' files: created, started, filled row by row and finished, each piece written out as
// soon as it is formed.
#include "pages/page_files.h"

#include <string>

#include "pages/page_mark.h"
#include "platform/clock.h"
#include "platform/publish_directories.h"
#include "platform/run_error.h"
#include "platform/temporary_files.h"

namespace roster {
namespace {

constexpr std::uint16_t PagesSegment = 0x0004;

// The piece of a page being formed; kept between calls so that its room is reused.
std::string Piece;

void WritePiece(PageFile& page, std::uint16_t check) {
  platform::WriteTextBytes(page.File, Piece);
  platform::CheckIo(PagesSegment, check);
}

}  // namespace

int OpenPageDirectory(std::string_view path) {
  const int directory = platform::OpenOutputDirectory(path);
  platform::CheckIo(PagesSegment, 0x0010);
  return directory;
}

void CreatePageFile(PageFile& page, int directory, std::string_view name) {
  platform::CreateOutputFile(page.File, directory, name, &PageMark());
  platform::CheckIo(PagesSegment, 0x0011);
}

void StartPageFile(PageFile& page, const PageTop& top, const BoardConfig& board) {
  Piece.clear();
  AppendPageStart(Piece, top, page.Tally, board);
  WritePiece(page, 0x0020);
}

void WritePageRow(PageFile& page, std::string_view row, const ShortString<1>& area,
                  const BoardConfig& board, bool threeLines) {
  Piece.clear();
  AppendSectionFor(Piece, page.Section, area, board, threeLines);
  Piece.append(row);
  WritePiece(page, 0x0021);
}

void FinishPageFile(PageFile& page) {
  Piece.clear();
  AppendPageFinish(Piece, page.Section);
  WritePiece(page, 0x0030);
  platform::CloseTextFile(page.File);  // synced to disk, then closed
  platform::CheckIo(PagesSegment, 0x0031);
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
