// The pages of the lists in use: created in the page directory, tallied, started, filled row by
// row and ended. Every piece is written to the page's file as soon as it is formed.
#include "lister/list_pages.h"

#include <string>
#include <string_view>

#include "lister/globals.h"
#include "lister/list_writer.h"
#include "lister/run_error.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/publish.h"

namespace lister {
namespace {

constexpr std::uint16_t PagesSegment = 0x0004;

// The piece of a page being formed, and an entry's row; kept between calls so that their room is
// reused.
std::string Piece;
std::string Row;

void WritePiece(int list, std::uint16_t check) {
  platform::WriteTextBytes(Pages[list].File, Piece);
  CheckIo(PagesSegment, check);
}

// A bound of the form YY/MM/DD shown as the lists show dates, MM/DD/YY; any other as it stands.
std::string ShownDate(std::string_view key) {
  if (key.size() != 8 || key[2] != '/' || key[5] != '/') return std::string(key);
  return std::string(key.substr(3, 5)) + "/" + std::string(key.substr(0, 2));
}

std::string SelectionOf(int list) {
  switch (list) {
    case SinceList:
      return "Files uploaded on or after " + ShownDate(SinceDates[SinceList].View());
    case MonthlyList:
      return "Files uploaded this month, on or after " + ShownDate(SinceDates[MonthlyList].View());
    default:
      return "All files";
  }
}

// The date and the time from readings of the same day: a run that passes midnight between the
// two readings reads both again.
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
          .Minutes = time.Minutes};
}

}  // namespace

bool PagesInUse() { return Options.WritePages; }

void CreatePages() {
  if (!PagesInUse()) return;
  const int directory = platform::OpenOutputDirectory(Options.PageDirectory.View());
  CheckIo(PagesSegment, 0x0010);
  for (int i = FirstList; i <= ListCount; ++i) {
    platform::CreateOutputFile(Pages[i].File, directory, PageFileNames[i]);
    CheckIo(PagesSegment, 0x0011);
  }
}

void TallyForPages(const FileInfoRecord& record, unsigned lists) {
  for (int i = FirstList; i <= ListCount; ++i)
    if ((lists & ListBit(i)) != 0) AddToTally(Pages[i].Tally, record.Area, record.Size);
}

void StartPages() {
  if (!PagesInUse()) return;
  const RunMoment moment = MomentOfRun();
  for (int i = FirstList; i <= ListCount; ++i) {
    const std::string selection = SelectionOf(i);
    Piece.clear();
    AppendPageStart(Piece,
                    {.Heading = Options.Heading.View(),
                     .PhoneMessage = Options.PhoneMessage.View(),
                     .Selection = selection,
                     .Run = moment},
                    Pages[i].Tally, Board);
    WritePiece(i, 0x0020);
  }
}

void WritePageEntries(unsigned lists, const FileInfoRecord& record, bool threeLines) {
  Row.clear();
  AppendPageRow(Row, record, threeLines);
  for (int i = FirstList; i <= ListCount; ++i) {
    if ((lists & ListBit(i)) == 0) continue;
    Piece.clear();
    AppendSectionFor(Piece, Pages[i].Section, record.Area, Board, threeLines);
    Piece.append(Row);
    WritePiece(i, 0x0021);
  }
}

void ClosePages() {
  if (!PagesInUse()) return;
  for (int i = FirstList; i <= ListCount; ++i) {
    Piece.clear();
    AppendPageFinish(Piece, Pages[i].Section);
    WritePiece(i, 0x0030);
    platform::CloseTextFile(Pages[i].File);  // synced to disk, then closed
    CheckIo(PagesSegment, 0x0031);
  }
}

}  // namespace lister
