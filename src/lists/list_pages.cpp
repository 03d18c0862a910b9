// The pages of the lists in use: which page takes what, and the texts that only the lists know
// (what each list holds); the pages' files themselves are pages/page_files.h's.
#include "lists/list_pages.h"

#include <string>
#include <string_view>

#include "lists/list_set.h"
#include "lists/run_state.h"
#include "options/options.h"
#include "pages/page_files.h"
#include "pages/page_text.h"

namespace roster {
namespace {

// An entry's row, kept between calls so that its room is reused.
std::string Row;

// The area and name of the last entry given a row, and how many entries in a row have had them,
// so that each row's id is its own (the sort brings equal names of an area together).
struct LastRow {
  bool Any = false;
  ShortString<1> Area;
  ShortString<12> Name;
  int Repeat = 0;
} Last;

int RepeatOf(const FileInfoRecord& record) {
  if (Last.Any && Last.Area.View() == record.Area.View() &&
      Last.Name.View() == record.FileName.View()) {
    return ++Last.Repeat;
  }
  Last = {.Any = true, .Area = record.Area, .Name = record.FileName, .Repeat = 1};
  return 1;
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

}  // namespace

bool PagesInUse() { return Options.WritePages; }

void CreatePages() {
  if (!PagesInUse()) return;
  const int directory = OpenPageDirectory(Options.PageDirectory.View());
  for (int i = FirstList; i <= ListCount; ++i)
    CreatePageFile(Pages[i], directory, PageFileNames[i]);
}

void TallyForPages(const FileInfoRecord& record, unsigned lists) {
  for (int i = FirstList; i <= ListCount; ++i)
    if ((lists & ListBit(i)) != 0) AddToTally(Pages[i].Tally, record.Area, record.Size);
}

void StartPages() {
  Last = {};
  if (!PagesInUse()) return;
  const RunMoment moment = MomentOfRun();
  for (int i = FirstList; i <= ListCount; ++i) {
    const std::string selection = SelectionOf(i);
    StartPageFile(Pages[i],
                  {.Heading = Options.Heading.View(),
                   .PhoneMessage = Options.PhoneMessage.View(),
                   .TextCapacity = OptionCapacity,
                   .Selection = selection,
                   .Run = moment},
                  Board);
  }
}

void WritePageEntries(unsigned lists, const FileInfoRecord& record, bool threeLines) {
  Row.clear();
  AppendPageRow(Row, record, threeLines, RowAnchor(record.Area, record.FileName, RepeatOf(record)));
  for (int i = FirstList; i <= ListCount; ++i)
    if ((lists & ListBit(i)) != 0) WritePageRow(Pages[i], Row, record.Area, Board, threeLines);
}

void ClosePages() {
  if (!PagesInUse()) return;
  for (int i = FirstList; i <= ListCount; ++i) FinishPageFile(Pages[i]);
}

}  // namespace roster
