// Record and text files: failure numbers from real errors and injected faults, the pending
// result, names in any letter case, and the text reader's line ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/files/any_case_name.h"
#include "platform/files/open_files.h"
#include "platform/files/record_file.h"
#include "platform/files/text_input.h"
#include "platform/files/text_output.h"
#include "platform/io_result.h"
#include "test_support.h"

namespace platform {
namespace {

using testing_support::BoardDirectory;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { TakeIoResult(); }
  void TearDown() override { AbandonOpenFiles(); }
  testing_support::WorkingDirectory directory_;
  const BoardDirectory& board_ = directory_.Board();
};

TEST_F(FilesTest, NamesAreFoundInAnyCaseExactSpellingFirst) {
  EXPECT_FALSE(FindNameAnyCase("fileinfo.dat").has_value());
  board_.Write("FileInfo.DAT", "x");
  board_.Write("FILEINFO.DAT", "y");
  EXPECT_EQ(FindNameAnyCase("fileinfo.dat"), "FILEINFO.DAT");  // first in byte order
  board_.Write("fileinfo.dat", "z");
  EXPECT_EQ(FindNameAnyCase("fileinfo.dat"), "fileinfo.dat");
  EXPECT_FALSE(FindNameAnyCase("fileinfo.da").has_value());
}

TEST_F(FilesTest, ACopyGetsItsOriginalsModificationTimeAfterItsLastWrite) {
  TextFileOut original;
  TextFileOut copy;
  CreateTextFile(original, "page.html");
  CreateTextFile(copy, "page.html.gz");
  WriteTextBytes(original, "<p>page</p>\n");
  FlushTextFile(original);
  // The original's time put far back, so that a copy written after it cannot have it by chance.
  const struct timespec past[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                                   {.tv_sec = 1000000000, .tv_nsec = 123456789}};
  ASSERT_EQ(::futimens(original.Descriptor, past), 0);
  WriteTextBytes(copy, "compressed");  // still in the buffer: written out by the call
  GiveModificationTime(original, copy);
  ASSERT_EQ(TakeIoResult(), 0);
  CloseTextFile(original);
  CloseTextFile(copy);
  ASSERT_EQ(TakeIoResult(), 0);
  struct stat status {};
  ASSERT_EQ(::stat("page.html.gz", &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(status.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(status.st_size, 10);
}

TEST_F(FilesTest, HostFilesOpenForReadingOnly) {
  board_.Write("fileinfo.dat", std::string(162 * 2 + 5, 'r'));
  ASSERT_EQ(::chmod("fileinfo.dat", 0444), 0);
  RecordFile file;
  OpenRecordFile(file, "fileinfo.dat", 162);
  ASSERT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(::fcntl(file.Descriptor, F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(RecordFileSize(file), 2);
  char record[162];
  ReadRecord(file, record);
  ReadRecord(file, record);
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_FALSE(RecordFileAtEnd(file));
  ReadRecord(file, record);  // only 5 bytes left
  EXPECT_EQ(TakeIoResult(), FailureShortRead);
  CloseRecordFile(file);
  EXPECT_EQ(TakeIoResult(), 0);
}

TEST_F(FilesTest, OpenFailures) {
  RecordFile file;
  OpenRecordFile(file, "fileinfo.dat", 162);
  EXPECT_EQ(TakeIoResult(), FailureFileNotFound);
  ASSERT_EQ(::mkdir("configwc.bbs", 0755), 0);
  OpenRecordFile(file, "configwc.bbs", 5319);
  EXPECT_EQ(TakeIoResult(), FailureAccessDenied);
  ASSERT_EQ(::mkfifo("fifo.dat", 0644), 0);
  OpenRecordFile(file, "fifo.dat", 162);  // a FIFO would block the run: refused
  EXPECT_EQ(TakeIoResult(), FailureAccessDenied);
  TextFileOut list;
  ASSERT_EQ(::mkdir("all.lst", 0755), 0);
  CreateTextFile(list, "all.lst");
  EXPECT_EQ(TakeIoResult(), FailureAccessDenied);
  CloseTextFile(list);
  EXPECT_EQ(TakeIoResult(), FailureFileNotOpen);
}

TEST_F(FilesTest, APendingResultStopsLaterOperationsUntilRead) {
  RecordFile missing;
  OpenRecordFile(missing, "nothing.dat", 162);
  TextFileOut list;
  CreateTextFile(list, "all.lst");  // skipped: a result is pending
  EXPECT_FALSE(board_.Exists("all.lst"));
  EXPECT_EQ(TakeIoResult(), FailureFileNotFound);
  EXPECT_EQ(TakeIoResult(), 0);
  CreateTextFile(list, "all.lst");
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_TRUE(board_.Exists("all.lst"));
}

TEST_F(FilesTest, TheFirstPendingFailureStandsOverALaterOne) {
  SetIoFailure(FailureFileNotFound, "open fileinfo.dat", ENOENT);
  SetIoFailure(FailureWriteFault, "close all.lst", EIO);
  SetIoFailureForErrno(EROFS, IoContext::Write, "replace since.lst");
  EXPECT_EQ(DescribeFailure(LastFailureDetail()),
            "cannot open fileinfo.dat: No such file or directory");
  EXPECT_EQ(TakeIoResult(), FailureFileNotFound);
  // Once it is taken, the next failure is the pending one.
  SetIoFailure(FailureWriteFault, "close all.lst", EIO);
  EXPECT_EQ(DescribeFailure(LastFailureDetail()), "cannot close all.lst: Input/output error");
  EXPECT_EQ(TakeIoResult(), FailureWriteFault);
}

TEST_F(FilesTest, TextLinesAreBufferedAndAFullDiskIs101) {
  TextFileOut list;
  CreateTextFile(list, "all.lst");
  WriteTextLine(list, "first");
  EXPECT_EQ(board_.Read("all.lst"), "");  // still in the buffer
  FlushTextFile(list);
  EXPECT_EQ(board_.Read("all.lst"), "first\r\n");
  CloseTextFile(list);
  ASSERT_EQ(TakeIoResult(), 0);

  if (::access("/dev/full", W_OK) == 0) {
    std::filesystem::create_symlink("/dev/full", "monthly.lst");
    TextFileOut full;
    CreateTextFile(full, "monthly.lst");
    ASSERT_EQ(TakeIoResult(), 0);
    WriteTextLine(full, "lost");
    CloseTextFile(full);
    EXPECT_EQ(TakeIoResult(), FailureShortWrite);
  }
}

TEST_F(FilesTest, EveryWriteOutBeforeTheEndIsOfWholePieces) {
  // Lines, and pieces of up to 16 KB, of sizes that fit no piece evenly: whatever the buffer
  // held, the file on disk is always a whole number of pieces until it is flushed, and in the end
  // holds every byte in order.
  struct Case {
    const char* How;
    std::size_t Piece;
    std::size_t Longest;       // the texts are shorter than this
    const char* WrittenAfter;  // what the write adds after each text
    void (*Write)(TextFileOut&, const std::string&);
  };
  const Case cases[] = {
      {"lines", 64 * 1024, 16000, "\r\n",
       [](TextFileOut& file, const std::string& text) { WriteTextLine(file, text); }},
      {"bytes", 64 * 1024, 16000, "",
       [](TextFileOut& file, const std::string& text) { WriteTextBytes(file, text); }},
      {"8 KB pieces", 8 * 1024, 8000, "",
       [](TextFileOut& file, const std::string& text) {
         WriteTextBytes(file, text);
         WriteOutWholePieces(file, 8 * 1024);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.How);
    TextFileOut file;
    CreateTextFile(file, "pieces.lst");
    ASSERT_EQ(TakeIoResult(), 0);
    std::string expected;
    int writeOuts = 0;
    std::uintmax_t onDisk = 0;
    for (int n = 0; n < 900; ++n) {
      const std::string text(static_cast<std::size_t>(n) * 97 % c.Longest,
                             static_cast<char>('a' + n % 26));
      c.Write(file, text);
      expected += text + c.WrittenAfter;
      ASSERT_EQ(TakeIoResult(), 0);
      const std::uintmax_t size = std::filesystem::file_size("pieces.lst");
      ASSERT_EQ(size % c.Piece, 0u) << "after text " << n;
      ASSERT_EQ(size + file.Buffer.size(), expected.size()) << "after text " << n;
      if (size != onDisk) ++writeOuts;
      onDisk = size;
    }
    EXPECT_GE(writeOuts, 20);
    CloseTextFile(file);
    ASSERT_EQ(TakeIoResult(), 0);
    EXPECT_EQ(board_.Read("pieces.lst"), expected);
  }
}

TEST_F(FilesTest, LinesTakenTogetherAreWrittenOutAfterTheSameLinesAsOneByOne) {
  // Entries of three and four lines, some with a line end inside a field, run the buffer past its
  // size several times; after every text both files have as many bytes on disk, and in the end
  // the same bytes.
  std::vector<std::string> texts;
  for (int n = 0; n < 3000; ++n) {
    std::string text =
        "ENTRY" + std::to_string(n) + std::string(static_cast<std::size_t>(n % 70), 'x');
    text += n % 7 == 0 ? "\r\nin a field\r\n" : "\r\n";
    text += "Sz=  " + std::to_string(n) + "\r\n";
    if (n % 3 == 0) text += "Uploaded by: somebody\r\n";
    text += "\r\n";
    texts.push_back(text);
  }
  TextFileOut single;
  TextFileOut together;
  CreateTextFile(single, "single.lst");
  CreateTextFile(together, "together.lst");
  ASSERT_EQ(TakeIoResult(), 0);
  std::uintmax_t onDisk = 0;
  int writtenOut = 0;
  for (const std::string& text : texts) {
    std::string_view rest = text;
    while (!rest.empty()) {
      std::size_t end = rest.find("\r\n");
      WriteTextLine(single, rest.substr(0, end));
      rest.remove_prefix(end + 2);
    }
    WriteTextLines(together, text);
    ASSERT_EQ(std::filesystem::file_size("together.lst"), std::filesystem::file_size("single.lst"));
    if (std::filesystem::file_size("single.lst") != onDisk) ++writtenOut;
    onDisk = std::filesystem::file_size("single.lst");
  }
  EXPECT_GE(writtenOut, 3);
  CloseTextFile(single);
  CloseTextFile(together);
  ASSERT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(board_.Read("together.lst"), board_.Read("single.lst"));

  // A last piece without a line end is a line of its own; a pending result leaves all out.
  TextFileOut list;
  CreateTextFile(list, "all.lst");
  WriteTextLines(list, "one\r\ntwo");
  SetIoResult(FailureShortWrite);
  WriteTextLines(list, "three\r\n");
  EXPECT_EQ(TakeIoResult(), FailureShortWrite);
  CloseTextFile(list);
  EXPECT_EQ(board_.Read("all.lst"), "one\r\ntwo\r\n");
}

TEST_F(FilesTest, InjectedFaultsOnRecordTransfers) {
  RecordFile work;
  CreateRecordFile(work, "SOWRK.$$$", 128);
  ASSERT_EQ(TakeIoResult(), 0);
  char page[256] = {};
  {
    ScopedFault fault({.Operation = FaultOperation::Write,
                       .FileName = "SOWRK.$$$",
                       .Occurrence = 2,
                       .Effect = FaultEffect::NothingMoved});
    EXPECT_EQ(WriteRecords(work, page, 2), 2);
    EXPECT_EQ(WriteRecords(work, page, 2), 0);  // moved nothing, no result pending
    EXPECT_EQ(TakeIoResult(), 0);
  }
  {
    ScopedFault fault({.Operation = FaultOperation::Read, .FileName = "SOWRK.$$$", .Error = EIO});
    SeekRecord(work, 0);
    EXPECT_EQ(ReadRecords(work, page, 2), 0);
    EXPECT_EQ(TakeIoResult(), 161);
  }
  SeekRecord(work, 0);
  EXPECT_EQ(ReadRecords(work, page, 2), 2);
  SeekRecord(work, 1);
  EXPECT_EQ(ReadRecords(work, page, 2), 1);  // only one whole record from there
  CloseRecordFile(work);
  EraseFile("SOWRK.$$$");
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_FALSE(board_.Exists("SOWRK.$$$"));
}

// What an operation left: its failure number, and the records or lines it moved.
struct Observed {
  int Failure = 0;
  std::int32_t Moved = 0;
  bool operator==(const Observed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Observed& observed) {
  return out << "failure " << observed.Failure << ", moved " << observed.Moved;
}

// The operations of the cases below, each in the current directory.
Observed OpenFileInfo() {
  RecordFile file;
  OpenRecordFile(file, "fileinfo.dat", 162);
  return {TakeIoResult(), 0};
}

Observed CreateList() {
  TextFileOut list;
  CreateTextFile(list, "all.lst");
  return {TakeIoResult(), 0};
}

Observed WriteOutList() {
  TextFileOut list;
  CreateTextFile(list, "monthly.lst");
  WriteTextLine(list, "a line");
  FlushTextFile(list);
  return {TakeIoResult(), 0};
}

Observed WriteWorkPages() {
  RecordFile work;
  CreateRecordFile(work, "SOWRK.$$$", 128);
  char pages[256] = {};
  std::int32_t moved = WriteRecords(work, pages, 2);
  return {TakeIoResult(), moved};
}

Observed ReadWorkPages() {
  RecordFile work;
  CreateRecordFile(work, "SOWRK.$$$", 128);
  char pages[256] = {};
  WriteRecords(work, pages, 2);
  SeekRecord(work, 0);
  std::int32_t moved = ReadRecords(work, pages, 2);
  return {TakeIoResult(), moved};
}

// Reads the two records of fileinfo.dat one by one, up to the first failure.
Observed ReadFileInfoRecords() {
  RecordFile file;
  OpenRecordFile(file, "fileinfo.dat", 162);
  char record[162];
  Observed observed;
  while (observed.Moved < 2) {
    ReadRecord(file, record);
    observed.Failure = TakeIoResult();
    if (observed.Failure != 0) break;
    ++observed.Moved;
  }
  return observed;
}

Observed ReadOptionLines() {
  TextFileIn in;
  OpenTextFile(in, "ROSTER.CFG");
  Observed observed;
  while (!TextFileAtEnd(in)) {
    ReadTextLine(in, 80);
    ++observed.Moved;
  }
  observed.Failure = TakeIoResult();
  return observed;
}

// A board directory made current where every operation above goes through: fileinfo.dat of two
// records and an option file of one line.
// A full file system that a case made under its usable directory, gone with it.
std::optional<testing_support::FullFileSystem> fullDisk;

struct UsableDirectory {
  UsableDirectory() {
    directory.Board().Write("fileinfo.dat", std::string(2 * 162, 'r'));
    directory.Board().Write("ROSTER.CFG", "/H:heading\r\n");
  }
  ~UsableDirectory() {
    AbandonOpenFiles();
    fullDisk.reset();
  }
  testing_support::WorkingDirectory directory;
};

TEST_F(FilesTest, AnInjectedErrnoGivesTheFailureNumberOfTheSameRealError) {
  // Each real error is made where this machine can make it (false: it cannot), and the same errno
  // is injected where the operation would work; both go through one table.
  struct Case {
    const char* Name;
    std::function<bool()> MakeRealError;
    Observed (*Operation)();
    Fault Injected;
    Observed Expected;
  } cases[] = {
      {"a missing file (ENOENT)",
       [] { return std::filesystem::remove("fileinfo.dat"); },
       OpenFileInfo,
       {.Operation = FaultOperation::Open, .FileName = "fileinfo.dat", .Error = ENOENT},
       {.Failure = FailureFileNotFound}},
      {"a directory where the list goes (EISDIR)",
       [] { return ::mkdir("all.lst", 0755) == 0; },
       CreateList,
       {.Operation = FaultOperation::Create, .FileName = "all.lst", .Error = EISDIR},
       {.Failure = FailureAccessDenied}},
      {"a link to itself where the list goes (ELOOP)",
       [] { return ::symlink("all.lst", "all.lst") == 0; },
       CreateList,
       {.Operation = FaultOperation::Create, .FileName = "all.lst", .Error = ELOOP},
       {.Failure = FailurePathNotFound}},
      {"a full disk under a list (ENOSPC)",
       [] {
         return ::access("/dev/full", W_OK) == 0 && ::symlink("/dev/full", "monthly.lst") == 0;
       },
       WriteOutList,
       {.Operation = FaultOperation::Write, .FileName = "monthly.lst", .Error = ENOSPC},
       {.Failure = FailureShortWrite}},
      {"a full disk under the work file (ENOSPC): no result, nothing moved",
       // The work file is never made through a link: the full disk is a real one (root only).
       [] {
         fullDisk.emplace(std::filesystem::absolute("full").string());
         if (!fullDisk->Mounted()) return false;
         fullDisk->Fill();
         return ::chdir("full") == 0;
       },
       WriteWorkPages,
       {.Operation = FaultOperation::Write, .FileName = "SOWRK.$$$", .Error = ENOSPC},
       {.Failure = 0, .Moved = 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      UsableDirectory real;
      if (c.MakeRealError()) {
        EXPECT_EQ(c.Operation(), c.Expected) << "real";
      }
    }
    {
      UsableDirectory injected;
      EXPECT_EQ(c.Operation().Failure, 0) << "the operation works here";
      AbandonOpenFiles();
      ScopedFault fault(c.Injected);
      EXPECT_EQ(c.Operation(), c.Expected) << "injected";
    }
  }
}

TEST_F(FilesTest, AFaultStandsInForTheSystemsAnswerToATransfer) {
  // No bytes moved: a record read short is 100, a record transfer reports none moved and sets
  // nothing, the text reader meets the end, a buffer that the disk does not take is 101. An
  // interrupted call is made again. A fault on a record already read ahead still stands in.
  struct Case {
    const char* Name;
    Fault Injected;
    Observed (*Transfer)();
    Observed Expected;
  } cases[] = {
      {"a record read",
       {.Operation = FaultOperation::Read,
        .FileName = "fileinfo.dat",
        .Effect = FaultEffect::NothingMoved},
       ReadFileInfoRecords,
       {.Failure = FailureShortRead, .Moved = 0}},
      {"a record read ahead",
       {.Operation = FaultOperation::Read,
        .FileName = "fileinfo.dat",
        .Occurrence = 2,
        .Effect = FaultEffect::NothingMoved},
       ReadFileInfoRecords,
       {.Failure = FailureShortRead, .Moved = 1}},
      {"a record read ahead, failing",
       {.Operation = FaultOperation::Read,
        .FileName = "fileinfo.dat",
        .Occurrence = 2,
        .Error = EIO},
       ReadFileInfoRecords,
       {.Failure = FailureReadFault, .Moved = 1}},
      {"pages read",
       {.Operation = FaultOperation::Read,
        .FileName = "SOWRK.$$$",
        .Effect = FaultEffect::NothingMoved},
       ReadWorkPages,
       {.Failure = 0, .Moved = 0}},
      {"pages read, interrupted",
       {.Operation = FaultOperation::Read, .FileName = "SOWRK.$$$", .Error = EINTR},
       ReadWorkPages,
       {.Failure = 0, .Moved = 2}},
      {"pages written",
       {.Operation = FaultOperation::Write,
        .FileName = "SOWRK.$$$",
        .Effect = FaultEffect::NothingMoved},
       WriteWorkPages,
       {.Failure = 0, .Moved = 0}},
      {"a text file's buffer filled",
       {.Operation = FaultOperation::Read,
        .FileName = "ROSTER.CFG",
        .Effect = FaultEffect::NothingMoved},
       ReadOptionLines,
       {.Failure = 0, .Moved = 0}},
      {"a text file's buffer filled, interrupted",
       {.Operation = FaultOperation::Read, .FileName = "ROSTER.CFG", .Error = EINTR},
       ReadOptionLines,
       {.Failure = 0, .Moved = 1}},
      {"a list's buffer written out",
       {.Operation = FaultOperation::Write,
        .FileName = "monthly.lst",
        .Effect = FaultEffect::NothingMoved},
       WriteOutList,
       {.Failure = FailureShortWrite, .Moved = 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    UsableDirectory directory;
    ScopedFault fault(c.Injected);
    EXPECT_EQ(c.Transfer(), c.Expected);
  }
}

TEST_F(FilesTest, EachGuardDisarmsItsOwnFaultOnly) {
  RecordFile work;
  CreateRecordFile(work, "SOWRK.$$$", 128);
  char page[128] = {};
  ScopedFault third(
      {.Operation = FaultOperation::Write, .FileName = "SOWRK.$$$", .Occurrence = 3, .Error = EIO});
  {
    ScopedFault every({.Operation = FaultOperation::Write,
                       .FileName = "SOWRK.$$$",
                       .Effect = FaultEffect::NothingMoved,
                       .Repeat = true});
    EXPECT_EQ(WriteRecords(work, page, 1), 0);
  }
  EXPECT_EQ(WriteRecords(work, page, 1), 1);
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(WriteRecords(work, page, 1), 0);  // the third write: counted through the other guard
  EXPECT_EQ(TakeIoResult(), FailureWriteFault);
  EXPECT_EQ(WriteRecords(work, page, 1), 1);
  EXPECT_EQ(TakeIoResult(), 0);
}

TEST_F(FilesTest, FaultsArmedTogetherEachCountEveryMatchingOperation) {
  RecordFile work;
  CreateRecordFile(work, "SOWRK.$$$", 128);
  char page[128] = {};
  ScopedFault first(
      {.Operation = FaultOperation::Write, .FileName = "SOWRK.$$$", .Occurrence = 1, .Error = EIO});
  ScopedFault second({.Operation = FaultOperation::Write,
                      .FileName = "SOWRK.$$$",
                      .Occurrence = 2,
                      .Error = EROFS});
  EXPECT_EQ(WriteRecords(work, page, 1), 0);
  EXPECT_EQ(TakeIoResult(), FailureWriteFault);
  // The first write fired the earlier guard and still counted for the later one.
  EXPECT_EQ(WriteRecords(work, page, 1), 0);
  EXPECT_EQ(TakeIoResult(), FailureWriteProtected);
  EXPECT_EQ(WriteRecords(work, page, 1), 1);
  EXPECT_EQ(TakeIoResult(), 0);
}

TEST_F(FilesTest, TextReaderLineEndsCapacityAndCtrlZ) {
  board_.Write("in.txt", "one\r\ntwo\nthree\rfour-is-long\r\n\r\nlast\x1aignored");
  TextFileIn in;
  OpenTextFile(in, "in.txt");
  std::vector<std::string> lines;
  while (!TextFileAtEnd(in)) lines.push_back(ReadTextLine(in, 4));
  CloseTextFile(in);
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "thre", "four", "", "last"}));
}

}  // namespace
}  // namespace platform
