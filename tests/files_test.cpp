// Record and text files: failure numbers from real errors and injected faults, the pending
// result, names in any letter case, and the text reader's line ends.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "test_support.h"

namespace platform {
namespace {

using testing_support::BoardDirectory;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { IoResult(); }
  void TearDown() override {
    DisarmFaults();
    AbandonOpenFiles();
  }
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

TEST_F(FilesTest, HostFilesOpenForReadingOnly) {
  board_.Write("fileinfo.dat", std::string(162 * 2 + 5, 'r'));
  ASSERT_EQ(::chmod("fileinfo.dat", 0444), 0);
  RecordFile file;
  OpenRecordFile(file, "fileinfo.dat", 162);
  ASSERT_EQ(IoResult(), 0);
  EXPECT_EQ(::fcntl(file.Descriptor, F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(RecordFileSize(file), 2);
  char record[162];
  ReadRecord(file, record);
  ReadRecord(file, record);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_FALSE(RecordFileAtEnd(file));
  ReadRecord(file, record);  // only 5 bytes left
  EXPECT_EQ(IoResult(), FailureShortRead);
  CloseRecordFile(file);
  EXPECT_EQ(IoResult(), 0);
}

TEST_F(FilesTest, OpenFailures) {
  RecordFile file;
  OpenRecordFile(file, "fileinfo.dat", 162);
  EXPECT_EQ(IoResult(), FailureFileNotFound);
  ASSERT_EQ(::mkdir("configwc.bbs", 0755), 0);
  OpenRecordFile(file, "configwc.bbs", 5319);
  EXPECT_EQ(IoResult(), FailureAccessDenied);
  ASSERT_EQ(::mkfifo("fifo.dat", 0644), 0);
  OpenRecordFile(file, "fifo.dat", 162);  // a FIFO would block the run: refused
  EXPECT_EQ(IoResult(), FailureAccessDenied);
  TextFileOut list;
  ASSERT_EQ(::mkdir("all.lst", 0755), 0);
  CreateTextFile(list, "all.lst");
  EXPECT_EQ(IoResult(), FailureAccessDenied);
  CloseTextFile(list);
  EXPECT_EQ(IoResult(), FailureFileNotOpen);
}

TEST_F(FilesTest, APendingResultStopsLaterOperationsUntilRead) {
  RecordFile missing;
  OpenRecordFile(missing, "nothing.dat", 162);
  TextFileOut list;
  CreateTextFile(list, "all.lst");  // skipped: a result is pending
  EXPECT_FALSE(board_.Exists("all.lst"));
  EXPECT_EQ(IoResult(), FailureFileNotFound);
  EXPECT_EQ(IoResult(), 0);
  CreateTextFile(list, "all.lst");
  EXPECT_EQ(IoResult(), 0);
  EXPECT_TRUE(board_.Exists("all.lst"));
}

TEST_F(FilesTest, TextLinesAreBufferedAndAFullDiskIs101) {
  TextFileOut list;
  CreateTextFile(list, "all.lst");
  WriteTextLine(list, "first");
  EXPECT_EQ(board_.Read("all.lst"), "");  // still in the buffer
  FlushTextFile(list);
  EXPECT_EQ(board_.Read("all.lst"), "first\r\n");
  CloseTextFile(list);
  ASSERT_EQ(IoResult(), 0);

  if (::access("/dev/full", W_OK) == 0) {
    std::filesystem::create_symlink("/dev/full", "monthly.lst");
    TextFileOut full;
    CreateTextFile(full, "monthly.lst");
    ASSERT_EQ(IoResult(), 0);
    WriteTextLine(full, "lost");
    CloseTextFile(full);
    EXPECT_EQ(IoResult(), FailureShortWrite);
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
  ASSERT_EQ(IoResult(), 0);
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
  ASSERT_EQ(IoResult(), 0);
  EXPECT_EQ(board_.Read("together.lst"), board_.Read("single.lst"));

  // A last piece without a line end is a line of its own; a pending result leaves all out.
  TextFileOut list;
  CreateTextFile(list, "all.lst");
  WriteTextLines(list, "one\r\ntwo");
  SetIoResult(FailureShortWrite);
  WriteTextLines(list, "three\r\n");
  EXPECT_EQ(IoResult(), FailureShortWrite);
  CloseTextFile(list);
  EXPECT_EQ(board_.Read("all.lst"), "one\r\ntwo\r\n");
}

TEST_F(FilesTest, InjectedFaultsOnRecordTransfers) {
  RecordFile work;
  CreateRecordFile(work, "SOWRK.$$$", 128);
  ASSERT_EQ(IoResult(), 0);
  char page[256] = {};
  ArmFault({.Operation = FaultOperation::Write,
            .FileName = "SOWRK.$$$",
            .Occurrence = 2,
            .Effect = FaultEffect::NothingMoved});
  EXPECT_EQ(WriteRecords(work, page, 2), 2);
  EXPECT_EQ(WriteRecords(work, page, 2), 0);  // moved nothing, no result pending
  EXPECT_EQ(IoResult(), 0);
  ArmFault({.Operation = FaultOperation::Read, .FileName = "SOWRK.$$$", .FailureNumber = 161});
  SeekRecord(work, 0);
  EXPECT_EQ(ReadRecords(work, page, 2), 0);
  EXPECT_EQ(IoResult(), 161);
  SeekRecord(work, 0);
  EXPECT_EQ(ReadRecords(work, page, 2), 2);
  SeekRecord(work, 1);
  EXPECT_EQ(ReadRecords(work, page, 2), 1);  // only one whole record from there
  CloseRecordFile(work);
  EraseFile("SOWRK.$$$");
  EXPECT_EQ(IoResult(), 0);
  EXPECT_FALSE(board_.Exists("SOWRK.$$$"));
}

TEST_F(FilesTest, TextReaderLineEndsCapacityAndCtrlZ) {
  board_.Write("in.txt", "one\r\ntwo\nthree\rfour-is-long\r\n\r\nlast\x1aignored");
  TextFileIn in;
  OpenTextFile(in, "in.txt");
  std::vector<std::string> lines;
  while (!TextFileAtEnd(in)) lines.push_back(ReadTextLine(in, 4));
  CloseTextFile(in);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "thre", "four", "", "last"}));
}

}  // namespace
}  // namespace platform
