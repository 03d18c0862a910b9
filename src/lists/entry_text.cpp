// An entry's text and an area header's text. An entry is formed in a room of its own, then
// appended: each piece has a room, the most it writes and the most it moves the end on, and the
// entry's room is the sum of its pieces' rooms. A piece may fill its whole room (a field is copied
// at its capacity, spaces in a fixed block: fixed-size copies are the fast ones), since the next
// piece starts at most a room further on and writes over the rest; so no value and no order of the
// pieces can carry a piece past the entry's room.
#include "lists/entry_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "board/real6.h"

namespace roster {
namespace {

// The fixed texts of an entry, in the order they stand.
constexpr char UploadLabel[] = "  U/L on ";
constexpr char FirstDescriptionLabel[] = ". Desc| ";
constexpr char SizeLabel[] = "Sz= ";
constexpr char DownloadsLabel[] = ". DL=";
constexpr char LastDownloadLabel[] = " Last=";
constexpr char PasswordMarkLead[] = ". ";
constexpr char SecondDescriptionLabel[] = "| ";
constexpr char UploaderLabel[] = "Uploaded by: ";
constexpr char LineEnd[] = "\r\n";

// A name of up to 13 characters and its spaces fill this many columns; a longer one gets a space.
constexpr int NameColumns = 14;
constexpr int SizeWidth = 6;
constexpr int DownloadsWidth = 2;
// The longest text of a 16-bit integer: "-" and all its digits (digits10 counts those of which
// every value fits, one fewer).
constexpr int Int16TextCapacity = std::numeric_limits<std::int16_t>::digits10 + 2;
static_assert(Int16TextCapacity == sizeof "-32768" - 1);

template <std::size_t N>
constexpr std::size_t RoomOf(const char (&)[N]) {
  return N - 1;
}

template <int N>
constexpr std::size_t RoomOf(ShortString<N> FileInfoRecord::*) {
  return N;
}

// A text right-aligned in Width columns from a buffer of Capacity characters: the spaces, then
// the text copied whole from where it starts.
template <int Width, int Capacity>
constexpr std::size_t RightAlignedTextRoom = std::size_t{Width} + std::size_t{Capacity};

// A 16-bit integer right-aligned in Width columns, its digits written in place: the width, or
// the longest text where that is more.
template <int Width>
constexpr std::size_t RightAlignedIntegerRoom = std::size_t{std::max(Width, Int16TextCapacity)};

// The spaces after a name of a stored length: 14 minus the length, at least one.
constexpr int NameSpaces(int nameLength) { return std::max(1, NameColumns - nameLength); }

// The most spaces, after an empty name; any stored length (0 to the capacity) gets no more.
constexpr std::size_t NameSpacesRoom = NameColumns;
constexpr bool NameSpacesFitTheirRoom() {
  for (int length = 0; length <= static_cast<int>(RoomOf(&FileInfoRecord::FileName)); ++length)
    if (NameSpaces(length) < 0 || static_cast<std::size_t>(NameSpaces(length)) > NameSpacesRoom)
      return false;
  return true;
}
static_assert(NameSpacesFitTheirRoom());

constexpr std::size_t FirstLineRoom = RoomOf(&FileInfoRecord::FileName) + NameSpacesRoom +
                                      RoomOf(UploadLabel) + RoomOf(&FileInfoRecord::UploadDate) +
                                      RoomOf(FirstDescriptionLabel) +
                                      RoomOf(&FileInfoRecord::Description1) + RoomOf(LineEnd);
constexpr std::size_t SecondLineRoom =
    RoomOf(SizeLabel) + RightAlignedTextRoom<SizeWidth, Real6TextCapacity> +
    RoomOf(DownloadsLabel) + RightAlignedIntegerRoom<DownloadsWidth> + RoomOf(LastDownloadLabel) +
    RoomOf(&FileInfoRecord::LastDownload) + RoomOf(PasswordMarkLead) + PasswordMarkCapacity +
    RoomOf(SecondDescriptionLabel) + RoomOf(&FileInfoRecord::Description2) + RoomOf(LineEnd);
constexpr std::size_t UploaderLineRoom =
    RoomOf(UploaderLabel) + RoomOf(&FileInfoRecord::UploadedBy) + RoomOf(LineEnd);
constexpr std::size_t EntryRoom =
    FirstLineRoom + SecondLineRoom + UploaderLineRoom + RoomOf(LineEnd);

// With a name of at most 13 characters, full dates, a size of at most 6 digits and a download
// count of at most 2, both descriptions start in column 40.
constexpr std::size_t DescriptionColumn = 40;
static_assert(NameColumns + RoomOf(UploadLabel) + RoomOf(&FileInfoRecord::UploadDate) +
                  RoomOf(FirstDescriptionLabel) ==
              DescriptionColumn - 1);
static_assert(RoomOf(SizeLabel) + SizeWidth + RoomOf(DownloadsLabel) + DownloadsWidth +
                  RoomOf(LastDownloadLabel) + RoomOf(&FileInfoRecord::LastDownload) +
                  RoomOf(PasswordMarkLead) + PasswordMarkCapacity +
                  RoomOf(SecondDescriptionLabel) ==
              DescriptionColumn - 1);

// A field as stored, or the password mark: copied whole at its capacity (its room), the end
// moved on by its stored length.
template <int N>
char* PutField(char* at, const ShortString<N>& field) {
  std::memcpy(at, field.Chars, N);
  return at + field.Size();
}

// A fixed text: its room is its length.
template <std::size_t N>
char* PutLiteral(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + (N - 1);
}

// count spaces, 0 to Room: a block of Room spaces, the end moved on by count.
template <std::size_t Room>
char* PutSpaces(char* at, int count) {
  std::memset(at, ' ', Room);
  return at + count;
}

// The length characters of text right-aligned in Width columns, never cut: Width spaces, then
// the whole buffer from where the text starts. Room: RightAlignedTextRoom<Width, Capacity>.
template <int Width, int Capacity>
char* PutRightAligned(char* at, const char (&text)[Capacity], int length) {
  const int spaces = std::max(Width - length, 0);
  PutSpaces<Width>(at, spaces);
  std::memcpy(at + spaces, text, Capacity);
  return at + spaces + length;
}

char* PutSize(char* at, const Real6& size) {
  char text[Real6TextCapacity];
  const int length = Real6ToTextInPlace(size, text);
  return PutRightAligned<SizeWidth>(at, text, length);
}

// A 16-bit integer in decimal, "-" ahead of a negative value, right-aligned in Width columns and
// never cut: Width spaces, then the digits written from the end backwards (no buffer to copy, so
// nothing is read back). Room: RightAlignedIntegerRoom<Width>.
template <int Width>
char* PutRightAligned(char* at, std::int16_t value) {
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  int length = value < 0 ? 2 : 1;
  for (unsigned rest = magnitude / 10; rest != 0; rest /= 10) ++length;
  PutSpaces<Width>(at, 0);
  char* const end = at + std::max(Width, length);
  char* digit = end;
  do {
    *--digit = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--digit = '-';
  return end;
}

// The area's name: its entry in the board's table for A to Z, else "Area " and the character.
std::string AreaName(const FileInfoRecord& record, const BoardConfig& board) {
  std::string_view area = record.Area.View();
  if (area.size() == 1 && area[0] >= 'A' && area[0] <= 'Z')
    return board.AreaNames[area[0] - 'A'].Text();
  return "Area " + std::string(area);
}

}  // namespace

void AppendEntry(std::string& out, const FileInfoRecord& record,
                 const PasswordMarkText& passwordMark, bool threeLines) {
  // Formed in a room of its own, the end moved on piece by piece, then appended.
  char room[EntryRoom];
  char* at = room;
  at = PutField(at, record.FileName);
  at = PutSpaces<NameSpacesRoom>(at, NameSpaces(record.FileName.Size()));
  at = PutLiteral(at, UploadLabel);
  at = PutField(at, record.UploadDate);
  at = PutLiteral(at, FirstDescriptionLabel);
  at = PutField(at, record.Description1);
  at = PutLiteral(at, LineEnd);
  at = PutLiteral(at, SizeLabel);
  at = PutSize(at, record.Size);
  at = PutLiteral(at, DownloadsLabel);
  at = PutRightAligned<DownloadsWidth>(at, record.Downloads.Signed());
  at = PutLiteral(at, LastDownloadLabel);
  at = PutField(at, record.LastDownload);
  at = PutLiteral(at, PasswordMarkLead);
  at = PutField(at, passwordMark);
  at = PutLiteral(at, SecondDescriptionLabel);
  at = PutField(at, record.Description2);
  at = PutLiteral(at, LineEnd);
  if (threeLines) {
    at = PutLiteral(at, UploaderLabel);
    at = PutField(at, record.UploadedBy);
    at = PutLiteral(at, LineEnd);
  }
  at = PutLiteral(at, LineEnd);
  // An end past the room means a piece has written outside it: stop before anything else does.
  const auto length = static_cast<std::size_t>(at - room);
  if (length > EntryRoom) std::abort();
  out.append(room, length);
}

void AppendAreaHeader(std::string& out, const FileInfoRecord& record, const BoardConfig& board) {
  out.append(" \r\n[-]  [-]  [-]  ");
  out.append(AreaName(record, board));
  out.append("  [-]  [-]  [-]\r\n \r\n");
}

}  // namespace roster
