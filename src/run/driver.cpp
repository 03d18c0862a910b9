// The run, step by step: the refusal of a usage error, the board directory's check, options, date
// bounds, the parameters on the screen, the board directory's lock, the board's files, the check of
// the sort's work file's name, the banner, the lists (and with /W: their pages, the entry page, the
// feed and the lists beside the pages), their heading blocks, the sort that fills them, the closing
// blocks, the publication of the lists and pages, and once they are published, "Finished!" and the
// time. A run that ends otherwise says on standard error what became of the lists.
#include "run/driver.h"

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/date_key.h"
#include "lists/list_pages.h"
#include "lists/list_rule.h"
#include "lists/list_set.h"
#include "lists/list_writer.h"
#include "lists/run_state.h"
#include "options/help.h"
#include "options/options.h"
#include "options/usage_errors.h"
#include "pages/page_mark.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/control_bytes.h"
#include "platform/directory_check.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/process.h"
#include "platform/publish.h"
#include "platform/run_error.h"
#include "platform/run_identity.h"
#include "platform/shell_argument.h"
#include "platform/working_directory.h"
#include "run/elapsed_time.h"
#include "sort/sort_engine.h"

namespace roster {
namespace {

constexpr std::uint16_t DriverSegment = 0x0001;
constexpr int PageWidth = 80;
constexpr const char* EqualsRule = "=======================================";
constexpr const char* TitleLine =
    "ROSTER2.00 * Compiled 01 JUN 88 * File lists for callers of the board";
constexpr const char* ContactLine = "roster for Linux - see \"man roster\" for options and files";

std::string Centred(std::string_view text) {
  int spaces = (PageWidth - static_cast<int>(text.size())) / 2;
  if (spaces < 1) spaces = 1;
  std::string line(static_cast<std::size_t>(spaces), ' ');
  line.append(text);
  return line;
}

void ShowLine(std::string_view text, std::uint16_t check) {
  platform::WriteScreenLine(text);
  platform::CheckIo(DriverSegment, check);
}

void WriteListLine(int list, std::string_view text, std::uint16_t check) {
  platform::WriteTextLine(ListFiles[list], text);
  platform::CheckIo(DriverSegment, check);
  CopyListLine(list, text);
}

// The lists in use and the new-since bound.
void ChooseLists() {
  FirstList = MonthlyList;
  if (text::TextLess("        ", Options.NewSince.View())) {
    SinceDates[SinceList].Assign(Options.NewSince.View());
    FirstList = SinceList;
  }
}

// The bound of monthly.lst: YY/MM/01 of the current month.
void SetMonthlyBound() {
  const platform::CalendarReading today = platform::ReadCalendar();
  SinceDates[MonthlyList].Assign(DateKeyOf(today.Year, today.Month, 1));
}

void ShowParameters() {
  platform::ClearScreen();
  platform::CheckIo(DriverSegment, 0x0010);
  ShowLine("Using the following parameters:", 0x0011);
  ShowLine(" ", 0x0012);
  ShowLine("Number of Lines: " + Options.NumberOfLines.Text(), 0x0013);
  ShowLine("NoList Areas: " + Options.NoListAreas.Text(), 0x0014);
  ShowLine("Heading: " + Options.Heading.Text(), 0x0015);
  ShowLine("Phone Message: " + Options.PhoneMessage.Text(), 0x0016);
  ShowLine("New Since: " + Options.NewSince.Text(), 0x0017);
}

// Opens the board's files and reads its configuration; returns the number of records. A run shows
// the count on the screen as soon as it is known (a check of the set-up does not). A board of no
// record, as a copy of fileinfo.dat cut short leaves it, gives a warning: its lists would replace
// good ones with empty ones.
std::int32_t OpenHostFiles(bool showRecordCount) {
  platform::OpenRecordFile(FileInfoFile, "fileinfo.dat", FileInfoRecordSize);
  platform::CheckIo(DriverSegment, 0x0020);
  std::int32_t records = platform::RecordFileSize(FileInfoFile);
  platform::CheckIo(DriverSegment, 0x0021);
  if (showRecordCount) ShowLine("# of Records: " + text::IntText(records), 0x0022);
  if (records == 0) {
    platform::ReportOnStandardError(
        "warning: fileinfo.dat holds no record: every list will be empty");
    ++Options.Warnings;
  }
  platform::OpenRecordFile(BoardConfigFile, "configwc.bbs", BoardConfigSize);
  platform::CheckIo(DriverSegment, 0x0023);
  platform::ReadRecord(BoardConfigFile, &Board);
  platform::CheckIo(DriverSegment, 0x0024);
  return records;
}

// When the sort spills, it removes whatever stands under its work file's name before it makes the
// file: that name must be neither a second name of a file that the run reads nor the file that a
// link under a board file's name leads to. A link under the work file's name does no harm: it is
// removed, never followed.
void CheckWorkFileName() {
  platform::RefuseProtectedName(sortengine::WorkFileName,
                                std::string("use the work file ") + sortengine::WorkFileName);
  platform::CheckIo(DriverSegment, 0x0025);
}

void ShowBanner() {
  platform::GotoXY(1, 20);
  platform::CheckIo(DriverSegment, 0x0030);
  ShowLine(Centred(TitleLine), 0x0031);
  ShowLine(Centred(""), 0x0032);
  ShowLine(Centred(ContactLine), 0x0033);
}

// Who this run is. The program's own run as root in a board directory of another user becomes that
// user for good, before anything there is read; a failed change ends the run before anything is
// read. A run made in-process keeps the process's identity.
platform::RunIdentity runIdentity;

void TakeRunIdentity(IdentityChange change) {
  if (change == IdentityChange::None) {
    runIdentity = platform::ProcessIdentity();
    return;
  }
  runIdentity = platform::BoardRunIdentity();
  platform::CheckIo(DriverSegment, 0x0006);
  platform::TakeRunIdentity(runIdentity);
  platform::CheckIo(DriverSegment, 0x0006);
}

// A board directory that others may write fails with 005 before anything in it is read: another
// user could have planted ROSTER.CFG or the board's files there. So does an append-only or
// immutable one, where no list could be published and no temporary file removed.
void CheckBoardDirectory() {
  platform::CheckBoardDirectory();
  platform::CheckIo(DriverSegment, 0x0005);
}

// One run at a time in a board directory: a second run that finds the lock taken fails with 005.
void LockBoardDirectory() {
  platform::LockBoardDirectory();
  platform::CheckIo(DriverSegment, 0x0018);
}

// Each list is written under a temporary name beside its own, published only when the run ends
// well.
void CreateLists() {
  for (int i = FirstList; i <= ListCount; ++i) {
    platform::CreateOutputFile(ListFiles[i], platform::BoardDirectoryNumber, ListFileNames[i]);
    platform::CheckIo(DriverSegment, 0x0040);
  }
}

// Each list's heading block (and, with /W: into a page directory of its own, the same lines into
// the list's second file there, which CreatePages has made).
void StartLists() {
  for (int i = FirstList; i <= ListCount; ++i) {
    WriteListLine(i, " ", 0x0041);
    WriteListLine(i, Centred(Options.Heading.View()), 0x0042);
    WriteListLine(i, " ", 0x0043);
    WriteListLine(i, Centred(Options.PhoneMessage.View()), 0x0044);
    WriteListLine(i, " ", 0x0045);
    WriteListLine(i, "              Files with **** under DESC are password protected.", 0x0046);
    WriteListLine(i, std::string(20, ' ') + EqualsRule, 0x0047);
    WriteListLine(i, " ", 0x0048);
  }
}

void CloseLists() {
  for (int i = FirstList; i <= ListCount; ++i) {
    WriteListLine(i, " ", 0x0050);
    WriteListLine(i, std::string(20, ' ') + EqualsRule, 0x0051);
    platform::FlushTextFile(ListFiles[i]);
    platform::CheckIo(DriverSegment, 0x0052);
    platform::CloseTextFile(ListFiles[i]);  // synced to disk, then closed
    platform::CheckIo(DriverSegment, 0x0053);
  }
}

void CloseHostFiles() {
  platform::CloseRecordFile(FileInfoFile);
  platform::CheckIo(DriverSegment, 0x0060);
  platform::CloseRecordFile(BoardConfigFile);
  platform::CheckIo(DriverSegment, 0x0061);
}

void ShowFinish(const std::string& startTime) {
  platform::GotoXY(48, 13);
  platform::CheckIo(DriverSegment, 0x0070);
  ShowLine("Finished!", 0x0071);
  std::string endTime = TimeOfDay();
  std::string processingTime = ElapsedTime(startTime, endTime);
  platform::GotoXY(25, 14);
  platform::CheckIo(DriverSegment, 0x0072);
  ShowLine("Processing time: " + processingTime, 0x0073);
  platform::GotoXY(1, 24);
  platform::CheckIo(DriverSegment, 0x0074);
  platform::FinishConsole();
  platform::CheckIo(DriverSegment, 0x0075);
}

// The end of a good run: every list and page replaces its old self at once. A stop that came
// before the first rename ends the run with nothing replaced; one that came during the renames
// ends it once they are all made (and the lists published); one that came while a failed
// publication was put back ends it after the failure is told, without its report.
void PublishLists() {
  platform::PublishOutputFiles();
  if (platform::StopPending() && platform::IoResultPending()) {
    platform::TakeIoResult();
    const std::string what = platform::DescribeFailure(platform::LastFailureDetail());
    if (!what.empty()) platform::ReportOnStandardError(what);
  }
  platform::ActOnStop();
  platform::CheckIo(DriverSegment, 0x0076);
}

const char* SortFailureReason(std::int16_t result) {
  switch (result) {
    case sortengine::SortNoRoom:
      return "not enough memory for the sort";
    case sortengine::SortBadItemSize:
      return "bad item size";
    case sortengine::SortTooManyItems:
      return "more than 32767 records";
    case sortengine::SortWriteFailed:
      return "could not write the work file SOWRK.$$$";
    case sortengine::SortReadFailed:
      return "could not read the work file SOWRK.$$$";
    case sortengine::SortCreateFailed:
      return "could not create the work file SOWRK.$$$";
    default:
      return "unknown sort result";
  }
}

// The line on standard error that ends a run whose sort failed.
std::string SortFailureReport(std::int16_t result) {
  return std::string("sort failed: ") + SortFailureReason(result) +
         "; the lists were left as they were";
}

// A failed sort: the lists are not published (the old ones stay as they were), the reason is
// shown, and the run ends with its own exit code. An error of the work file that the sort left
// pending is reported first.
[[noreturn]] void EndAfterFailedSort(std::int16_t result) {
  platform::CheckIo(DriverSegment, 0x0080);
  CloseHostFiles();
  platform::GotoXY(25, 14);
  platform::CheckIo(DriverSegment, 0x0081);
  const std::string reason = SortFailureReason(result);
  ShowLine("Sort failed: " + reason, 0x0082);
  platform::GotoXY(1, 24);
  platform::CheckIo(DriverSegment, 0x0083);
  platform::FinishConsole();
  platform::ReportOnStandardError(SortFailureReport(result));
  platform::ActOnStop();  // a stop that came meanwhile (its output given up, say) is the end
  platform::ExitRun(SortFailedExitCode);
}

// -C DIR and --directory=DIR, at the start of the command line: the run works in DIR. A DIR that
// cannot be entered ends the run with its failure. A DIR that holds a control byte ends it with
// 003 before any directory is entered: no board directory's name holds one.
void MoveToBoardDirectory() {
  const WorkingDirectories directories = LeadingWorkingDirectories();
  for (const std::string& path : directories.Paths) {
    if (!platform::HoldsControlByte(path)) continue;
    platform::SetIoFailure(platform::FailurePathNotFound,
                           "change to the directory \"" + path + "\" of -C", 0,
                           "the name holds a control character");
    platform::CheckIo(DriverSegment, 0x0004);
  }
  for (const std::string& path : directories.Paths) {
    platform::ChangeWorkingDirectory(path);
    platform::CheckIo(DriverSegment, 0x0004);
  }
  if (directories.MissingPath) {
    platform::SetIoFailure(platform::FailurePathNotFound, "change to the directory of -C", 0,
                           "no directory follows -C");
    platform::CheckIo(DriverSegment, 0x0004);
  }
}

// For --check: whether a run could make and replace each file it would, in the order the run
// makes them: the lists in the board directory, then with /W: the page directory and in it the
// pages, the lists beside them (unless it is the board directory), the entry page and the feed.
// The pages, the entry page and the feed only where roster wrote what stands there. Returns the
// names in the page directory; a refusal ends the check as it would end the run.
struct PageName {
  std::string_view Name;
  const platform::OwnerMark* Mark;  // what a file there must hold, or nothing
};
std::vector<PageName> CheckOutputs(const std::string& pageDirectory) {
  platform::CheckFilesCanBeMade("");
  platform::CheckIo(DriverSegment, 0x0008);
  for (int list = FirstList; list <= ListCount; ++list) {
    platform::CheckOutputName("", ListFileNames[list]);
    platform::CheckIo(DriverSegment, 0x0008);
  }
  std::vector<PageName> pageNames;
  if (!Options.WritePages) return pageNames;
  platform::CheckOutputDirectory(pageDirectory);
  platform::CheckIo(DriverSegment, 0x0007);
  platform::CheckFilesCanBeMade(pageDirectory);
  platform::CheckIo(DriverSegment, 0x0007);
  for (int list = FirstList; list <= ListCount; ++list)
    pageNames.push_back({PageFileNames[list], &PageMark()});
  if (!platform::NamesBoardDirectory(pageDirectory))
    for (int list = FirstList; list <= ListCount; ++list)
      pageNames.push_back({ListFileNames[list], nullptr});
  pageNames.push_back({EntryPageName, &PageMark()});
  pageNames.push_back({FeedFileName, &PageMark()});
  for (const PageName& page : pageNames) {
    platform::CheckOutputName(pageDirectory, page.Name, page.Mark);
    platform::CheckIo(DriverSegment, 0x0008);
  }
  return pageNames;
}

// --check: what a run would do, shown on standard output, without a lock, a list, a page or the
// work file. Ends with 0, with 1 when the options gave warnings, or as a run would fail.
[[noreturn]] void RunCheck() {
  // Each line with its control bytes escaped: an option or a path cannot drive the terminal.
  auto say = [](const std::string& line) {
    platform::WriteStandardOutput(platform::EscapeControlBytes(line) + "\n");
    platform::CheckIo(DriverSegment, 0x0009);
  };
  say("roster --check in " + platform::WorkingDirectoryPath() + ": nothing is written");
  say("Run as: " + runIdentity.Name +
      (runIdentity.Changes ? " (the board directory's owner)" : ""));
  say("Number of Lines: " + Options.NumberOfLines.Text());
  say("NoList Areas: " + Options.NoListAreas.Text());
  say("Heading: " + Options.Heading.Text());
  say("Phone Message: " + Options.PhoneMessage.Text());
  say("New Since: " + Options.NewSince.Text());
  const std::optional<std::string> optionFile = platform::FindNameAnyCase("ROSTER.CFG");
  say("Option file: " + optionFile.value_or("none"));
  if (!Options.CommentLines.empty()) {
    std::string numbers;
    for (int line : Options.CommentLines)
      numbers += (numbers.empty() ? "" : ", ") + std::to_string(line);
    say("Comments skipped: " + optionFile.value_or("ROSTER.CFG") +
        (Options.CommentLines.size() == 1 ? " line " : " lines ") + numbers);
  }
  // The board's files and the work file's name first, the directories and the files to replace
  // after them, in the order a run meets them.
  const std::int32_t records = OpenHostFiles(false);
  CheckWorkFileName();
  const std::string pageDirectory = Options.PageDirectory.Text();
  const std::vector<PageName> pageNames = CheckOutputs(pageDirectory);
  say("Page directory: " + (!Options.WritePages     ? std::string("none (no /W:)")
                            : pageDirectory.empty() ? std::string("the board directory (/W:)")
                                                    : pageDirectory + " (/W:)"));
  say("Board files: fileinfo.dat with " + text::IntText(records) + " records, configwc.bbs");
  // Each list's entries, by the rule the lists are written by; every record is read as the run
  // reads it, so a partial last record fails as it would there, and a record more than the sort
  // takes ends the check as the sort ends the run.
  const ListRule rule = ListRuleOfRun();
  std::int32_t entries[ListCount + 1] = {};
  std::int32_t recordsRead = 0;
  FileInfoRecord record;
  while (true) {
    platform::ActOnStop();
    const bool atEnd = platform::RecordFileAtEnd(FileInfoFile);
    platform::CheckIo(DriverSegment, 0x0026);
    if (atEnd) break;
    platform::ReadRecord(FileInfoFile, &record);
    platform::CheckIo(DriverSegment, 0x0026);
    if (++recordsRead > sortengine::MaxItems) {
      CloseHostFiles();
      say("Sort failed: " + std::string(SortFailureReason(sortengine::SortTooManyItems)));
      platform::ReportOnStandardError(SortFailureReport(sortengine::SortTooManyItems));
      platform::ExitRun(SortFailedExitCode);
    }
    const unsigned lists = ListsTaking(record, rule);
    for (int list = FirstList; list <= ListCount; ++list)
      if (lists & ListBit(list)) ++entries[list];
  }
  CloseHostFiles();
  // The pages of the lists not in use that a run would remove.
  std::vector<std::string> removed;
  if (Options.WritePages) {
    const bool pagesInBoardDirectory = platform::NamesBoardDirectory(pageDirectory);
    for (int list = SinceList; list < FirstList; ++list) {
      const std::vector<std::string_view> names = RetiredPageNames(list, pagesInBoardDirectory);
      for (std::string& name : platform::NamesToRetire(pageDirectory, names, PageMark()))
        removed.push_back(std::move(name));
    }
  }
  std::string written;
  for (int list = FirstList; list <= ListCount; ++list) {
    say(std::string(ListFileNames[list]) + ": " + text::IntText(entries[list]) + " entries");
    written += std::string(written.empty() ? "" : " ") + ListFileNames[list];
  }
  for (const PageName& page : pageNames)
    written += " " + (pageDirectory.empty() ? "" : pageDirectory + "/") + std::string(page.Name);
  say("Would write: " + written);
  if (!removed.empty()) {
    std::string names;
    for (const std::string& name : removed) names += " " + name;
    say("Would remove:" + names);
  }
  if (Options.Warnings == 0) {
    say("A run would go ahead.");
    platform::ExitRun(0);
  }
  say("A run would go ahead, with " + std::to_string(Options.Warnings) +
      (Options.Warnings == 1 ? " warning" : " warnings") + " on standard error.");
  platform::ExitRun(1);
}

void Run(IdentityChange change) {
  // A request for help or the version is answered before anything is read: no ROSTER.CFG, no
  // lock, no file; so is a usage error refused, before -C moves the run. Then, before
  // ROSTER.CFG, the run takes the identity it runs as, and the board directory must be one that
  // only its owner (and group) may write.
  AnswerHelpOrVersion();
  RefuseUsageErrors();
  MoveToBoardDirectory();
  TakeRunIdentity(change);
  CheckBoardDirectory();
  std::string startTime = TimeOfDay();
  Options = ListOptions{};
  Options.NumberOfLines.Assign("2");
  Options.NewSince.Assign("        ");
  ReadOptionFile(Options);
  ParseCommandLine(Options);
  ChooseLists();
  SetMonthlyBound();
  if (CheckRequested()) RunCheck();
  ShowParameters();
  LockBoardDirectory();
  OpenHostFiles(true);
  CheckWorkFileName();
  ShowBanner();
  RecordNumber = 0;
  CreateLists();
  CreatePages();
  StartLists();
  // The records stay with the list writer; the sort orders their keys.
  std::int16_t result = sortengine::RunSortWith(SortKeySize, InputRecords, SortKeys, WriteLists);
  if (result != sortengine::SortOk) EndAfterFailedSort(result);
  // Every list and page is written but its last lines: the disk starts on all of them at once,
  // and each close's sync below waits for what is left of one.
  platform::StartWritingBackOutputFiles();
  CloseLists();
  ClosePages();
  CloseHostFiles();
  PublishLists();
  ShowFinish(startTime);
}

// "a", "a and b", "a, b and c".
std::string NamesInText(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// One part of the account of a partial publication: "since.lst was replaced and could not be put
// back", "monthly.lst and all.lst were left as they were"; "" for no names.
std::string NamesWith(const std::vector<std::string>& names, std::string_view one,
                      std::string_view several) {
  if (names.empty()) return "";
  return NamesInText(names) + " " + std::string(names.size() == 1 ? one : several);
}

// What became of the lists: left as they were, published, or which were replaced and which kept.
std::string WhatBecameOfTheLists(const platform::PublicationReport& report) {
  switch (report.Outcome) {
    case platform::PublicationOutcome::NothingReplaced:
      return "the lists were left as they were";
    case platform::PublicationOutcome::Published:
      return "the lists were published";
    case platform::PublicationOutcome::Partly:
      break;
  }
  std::string text;
  for (const std::string& part :
       {NamesWith(report.Replaced, "was replaced and could not be put back",
                  "were replaced and could not be put back"),
        NamesWith(report.Made, "was made and could not be removed",
                  "were made and could not be removed"),
        NamesWith(report.Removed, "was removed and could not be put back",
                  "were removed and could not be put back"),
        NamesWith(report.Kept, "was left as it was", "were left as they were")}) {
    if (part.empty()) continue;
    if (!text.empty()) text += "; ";
    text += part;
  }
  return text;
}

// The lines on standard error at the end of a run that did not complete, after its own line:
// what became of the lists (with the stop, when a stop ended it; else only when some list is not
// as it was), and where each old list is that could not be put back, with how to put it back.
void ReportWhatBecameOfTheLists(int signal) {
  const platform::PublicationReport& report = platform::WhatWasPublished();
  if (signal != 0) {
    platform::ReportOnStandardError(std::string("interrupted by ") + platform::SignalName(signal) +
                                    "; " + WhatBecameOfTheLists(report));
  } else if (report.Outcome != platform::PublicationOutcome::NothingReplaced) {
    platform::ReportOnStandardError(WhatBecameOfTheLists(report));
  }
  for (const platform::OldFileLeft& old : report.OldFiles) {
    if (old.TemporaryName.empty()) {
      platform::ReportOnStandardError("the old " + old.Name +
                                      " is gone: its file system cannot exchange two names, so "
                                      "the rename replaced it for good");
      continue;
    }
    platform::ReportOnStandardError(
        "the old " + old.Name + " is " + old.TemporaryName +
        "; to put it back, run in the board directory: mv " +
        platform::ShellArgument(old.TemporaryName) + " " + platform::ShellArgument(old.Name) +
        (old.Retired ? "; the next run that writes there removes it"
                     : "; the next run that publishes there removes it"));
  }
}

// Any allocation that fails ends the run with the report of failure 203.
[[noreturn]] void RunOutOfMemory() {
  platform::ClearIoResult();
  platform::SetIoFailure(platform::FailureOutOfMemory, "allocate memory", 0,
                         "not enough memory is available");
  platform::CheckIo(DriverSegment, 0x0090);
  platform::ExitRun(platform::FailureOutOfMemory);
}

}  // namespace

int RunRoster(const std::vector<std::string>& parameters, IdentityChange change) {
  // A run that moved with -C comes back, so that a process can make many runs.
  const platform::WorkingDirectoryKept startingDirectory;
  platform::EndPublication();
  platform::AbandonOpenFiles();
  ResetRunState();
  platform::SetCommandLine(parameters);
  int exitCode = 0;
  try {
    try {
      Run(change);
    } catch (const std::bad_alloc&) {
      RunOutOfMemory();
    }
  } catch (const platform::RunEnded& ended) {
    exitCode = ended.ExitCode;
    ReportWhatBecameOfTheLists(ended.Signal);
  }
  // A run that ended inside the sort leaves the engine's memory taken and its work file; a run
  // that ended before its lists were published leaves their temporary files. All of it goes.
  sortengine::AbandonSort();
  platform::EndPublication();
  platform::AbandonOpenFiles();
  return exitCode;
}

}  // namespace roster
