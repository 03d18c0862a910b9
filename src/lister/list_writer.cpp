// Reading the file database into the sort, the record order, and the list texts.
#include "lister/list_writer.h"

#include <algorithm>
#include <cstring>

#include "lister/driver.h"
#include "lister/globals.h"
#include "platform/console.h"
#include "platform/files.h"
#include "sort/sort_engine.h"

namespace lister {
namespace {

constexpr std::uint16_t WriterSegment = 0x0003;

ShortString<1> LastArea;
ShortString<4> PasswordMark;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The area's name: its entry in the board's table for A to Z, else "Area " and the character.
std::string AreaName(const FileInfoRecord& record, const BoardConfig& board) {
  std::string_view area = record.Area.View();
  if (area.size() == 1 && area[0] >= 'A' && area[0] <= 'Z')
    return board.AreaNames[area[0] - 'A'].Text();
  return "Area " + std::string(area);
}

// Writes text (lines already ended with CR LF) into a list, one line at a time with its check.
void WriteLines(int list, std::string_view text, std::uint16_t check) {
  while (!text.empty()) {
    std::size_t end = text.find("\r\n");
    platform::WriteTextLine(ListFiles[list], text.substr(0, end));
    CheckIo(WriterSegment, check);
    text.remove_prefix(end + 2);
  }
}

}  // namespace

std::string DateKey(std::string_view uploadDate) {
  std::string key = platform::JoinText(platform::JoinText(platform::PieceOf(uploadDate, 7, 2), "/"),
                                       platform::PieceOf(uploadDate, 1, 6));
  if (key.size() > 8) key.resize(8);
  return key;
}

std::string WidenedKey(std::string_view key) {
  if (key.size() < 2 || !IsDigit(key[0]) || !IsDigit(key[1])) return std::string(key);
  int year = (key[0] - '0') * 10 + (key[1] - '0');
  return platform::JoinText(year >= 69 ? "19" : "20", key);
}

bool KeyAtOrAbove(std::string_view key, std::string_view bound) {
  return !platform::TextLess(WidenedKey(key), WidenedKey(bound));
}

void AppendEntry(std::string& out, const FileInfoRecord& record, std::string_view passwordMark,
                 bool threeLines) {
  std::string_view name = record.FileName.View();
  out.append(name);
  out.append(static_cast<std::size_t>(std::max(1, 14 - static_cast<int>(name.size()))), ' ');
  out.append("  U/L on ");
  out.append(record.UploadDate.View());
  out.append(". Desc| ");
  out.append(record.Description1.View());
  out.append("\r\nSz= ");
  out.append(Real6ToText(record.Size, 6));
  out.append(". DL=");
  platform::AppendIntWithWidth(out, record.Downloads.Signed(), 2);
  out.append(" Last=");
  out.append(record.LastDownload.View());
  out.append(". ");
  out.append(passwordMark);
  out.append("| ");
  out.append(record.Description2.View());
  out.append("\r\n");
  if (threeLines) {
    out.append("Uploaded by: ");
    out.append(record.UploadedBy.View());
    out.append("\r\n");
  }
  out.append("\r\n");
}

void AppendAreaHeader(std::string& out, const FileInfoRecord& record, const BoardConfig& board) {
  out.append(" \r\n[-]  [-]  [-]  ");
  out.append(AreaName(record, board));
  out.append("  [-]  [-]  [-]\r\n \r\n");
}

void InputRecords() {
  platform::GotoXY(25, 13);
  platform::WriteScreen("Reading data file...");
  CheckIo(WriterSegment, 0x0010);
  FileInfoRecord record;
  // The end is tested before each read, so an empty database is a board with no files.
  while (true) {
    bool atEnd = platform::RecordFileAtEnd(FileInfoFile);
    CheckIo(WriterSegment, 0x0011);
    if (atEnd) break;
    platform::ReadRecord(FileInfoFile, &record);
    CheckIo(WriterSegment, 0x0012);
    sortengine::PutItem(&record);
  }
  platform::GotoXY(25, 13);
  platform::WriteScreen("Sorting records...  ");
  CheckIo(WriterSegment, 0x0013);
}

bool RecordLess(const void* first, const void* second) {
  const auto* a = static_cast<const FileInfoRecord*>(first);
  const auto* b = static_cast<const FileInfoRecord*>(second);
  int areaOrder = platform::CompareText(a->Area.View(), b->Area.View());
  if (areaOrder != 0) return areaOrder < 0;
  return platform::TextLess(a->FileName.View(), b->FileName.View());
}

void WriteLists() {
  platform::GotoXY(25, 13);
  platform::WriteScreen("Writing record number:");
  CheckIo(WriterSegment, 0x0020);
  LastArea.Assign(" ");
  const bool threeLines = Options.NumberOfLines.View() == "3";
  FileInfoRecord record;
  std::string text;
  // SortDone is asked before each record is taken, so an empty sort writes nothing.
  while (!sortengine::SortDone()) {
    sortengine::GetItem(&record);
    // After a failed page transfer the record in hand is whatever the buffer held: not listed.
    if (sortengine::SortResult() != sortengine::SortOk) break;
    ++RecordNumber;
    platform::GotoXY(48, 13);
    platform::WriteScreenCounter(platform::IntText(RecordNumber));
    CheckIo(WriterSegment, 0x0021);
    if (record.Status.Unsigned() != 0) continue;
    PasswordMark.Assign(record.PasswordFlag == 1 ? "****" : "    ");
    SinceDates[0].Assign(DateKey(record.UploadDate.View()));
    for (int i = FirstList; i <= ListCount; ++i) {
      if (!KeyAtOrAbove(SinceDates[0].View(), SinceDates[i].View())) continue;
      if (platform::FindText(record.Area.View(), Options.NoListAreas.View()) > 0) continue;
      if (record.Area.View() != LastArea.View()) {
        text.clear();
        AppendAreaHeader(text, record, Board);
        for (int list = FirstList; list <= ListCount; ++list) WriteLines(list, text, 0x0022);
        LastArea.Assign(record.Area.View());
      }
      text.clear();
      AppendEntry(text, record, PasswordMark.View(), threeLines);
      WriteLines(i, text, 0x0023);
    }
  }
}

}  // namespace lister
