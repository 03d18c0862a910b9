// The run, step by step: the refusal of a usage error, the board directory's check, options, date
// bounds, the parameters on the screen, the board directory's lock, the board's files, the check of
// the sort's work file's name, the banner, the lists (and with /W: their pages, the entry page, the
// feed and the lists beside the pages), their heading blocks, the sort that fills them, the closing
// blocks, the publication of the lists and pages, and once they are published, "Finished!" and the
// time. A run that ends otherwise says on standard error what became of the lists.
#include "run/driver.h"

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "board/date_key.h"
#include "lists/list_pages.h"
#include "lists/list_set.h"
#include "lists/list_writer.h"
#include "lists/run_state.h"
#include "options/help.h"
#include "options/options.h"
#include "options/usage_errors.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/console/control_bytes.h"
#include "platform/console/stops.h"
#include "platform/directories/directory_check.h"
#include "platform/directories/run_identity.h"
#include "platform/directories/working_directory.h"
#include "platform/files/open_files.h"
#include "platform/files/protected_files.h"
#include "platform/files/record_file.h"
#include "platform/files/text_output.h"
#include "platform/io_result.h"
#include "platform/process.h"
#include "platform/publication/publication.h"
#include "platform/publication/publication_report.h"
#include "platform/publication/publish_directories.h"
#include "platform/publication/temporary_files.h"
#include "platform/run_error.h"
#include "run/check.h"
#include "run/elapsed_time.h"
#include "run/run_steps.h"
#include "sort/sort_engine.h"

namespace roster {
namespace {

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

void WriteListLine(int list, std::string_view text, platform::FailureSite site) {
  platform::WriteTextLine(ListFiles[list], text);
  platform::CheckIo(site);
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
  platform::CheckIo(platform::ParametersClearScreenSite);
  ShowLine("Using the following parameters:", platform::ParametersTitleLineSite);
  ShowLine(" ", platform::ParametersBlankLineSite);
  ShowLine("Number of Lines: " + Options.NumberOfLines.Text(), platform::NumberOfLinesLineSite);
  ShowLine("NoList Areas: " + Options.NoListAreas.Text(), platform::NoListAreasLineSite);
  ShowLine("Heading: " + Options.Heading.Text(), platform::HeadingLineSite);
  ShowLine("Phone Message: " + Options.PhoneMessage.Text(), platform::PhoneMessageLineSite);
  ShowLine("New Since: " + Options.NewSince.Text(), platform::NewSinceLineSite);
}

void ShowBanner() {
  platform::GotoXY(1, 20);
  platform::CheckIo(platform::BannerPositionSite);
  ShowLine(Centred(TitleLine), platform::BannerTitleLineSite);
  ShowLine(Centred(""), platform::BannerBlankLineSite);
  ShowLine(Centred(ContactLine), platform::BannerContactLineSite);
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
  platform::CheckIo(platform::RunIdentitySite);
  platform::TakeRunIdentity(runIdentity);
  platform::CheckIo(platform::RunIdentitySite);
}

// A board directory that others may write fails with 005 before anything in it is read: another
// user could have planted ROSTER.CFG or the board's files there. So does an append-only or
// immutable one, where no list could be published and no temporary file removed.
void CheckBoardDirectory() {
  platform::CheckBoardDirectory();
  platform::CheckIo(platform::BoardDirectorySite);
}

// One run at a time in a board directory: a second run that finds the lock taken fails with 005.
void LockBoardDirectory() {
  platform::LockBoardDirectory();
  platform::CheckIo(platform::LockBoardDirectorySite);
}

// Each list is written under a temporary name beside its own, published only when the run ends
// well.
void CreateLists() {
  for (int i = FirstList; i <= ListCount; ++i) {
    platform::CreateOutputFile(ListFiles[i], platform::BoardDirectoryNumber, ListFileNames[i]);
    platform::CheckIo(platform::CreateListSite);
  }
}

// Each list's heading block (and, with /W: into a page directory of its own, the same lines into
// the list's second file there, which CreatePages has made).
void StartLists() {
  for (int i = FirstList; i <= ListCount; ++i) {
    WriteListLine(i, " ", platform::ListOpeningBlankLineSite);
    WriteListLine(i, Centred(Options.Heading.View()), platform::ListHeadingLineSite);
    WriteListLine(i, " ", platform::ListBlankAfterHeadingSite);
    WriteListLine(i, Centred(Options.PhoneMessage.View()), platform::ListPhoneMessageLineSite);
    WriteListLine(i, " ", platform::ListBlankAfterPhoneMessageSite);
    WriteListLine(i, "              Files with **** under DESC are password protected.",
                  platform::ListPasswordNoteLineSite);
    WriteListLine(i, std::string(20, ' ') + EqualsRule, platform::ListOpeningRuleLineSite);
    WriteListLine(i, " ", platform::ListBlankAfterRuleSite);
  }
}

void CloseLists() {
  for (int i = FirstList; i <= ListCount; ++i) {
    WriteListLine(i, " ", platform::ListClosingBlankLineSite);
    WriteListLine(i, std::string(20, ' ') + EqualsRule, platform::ListClosingRuleLineSite);
    platform::FlushTextFile(ListFiles[i]);
    platform::CheckIo(platform::FlushListSite);
    platform::CloseTextFile(ListFiles[i]);  // synced to disk, then closed
    platform::CheckIo(platform::CloseListSite);
  }
}

void ShowFinish(const std::string& startTime) {
  platform::GotoXY(48, 13);
  platform::CheckIo(platform::FinishedPositionSite);
  ShowLine("Finished!", platform::FinishedLineSite);
  std::string endTime = TimeOfDay();
  std::string processingTime = ElapsedTime(startTime, endTime);
  platform::GotoXY(25, 14);
  platform::CheckIo(platform::ProcessingTimePositionSite);
  ShowLine("Processing time: " + processingTime, platform::ProcessingTimeLineSite);
  platform::GotoXY(1, 24);
  platform::CheckIo(platform::FinishedLastLineSite);
  platform::FinishConsole();
  platform::CheckIo(platform::FinishConsoleSite);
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
  platform::CheckIo(platform::PublishSite);
}

// A failed sort: the lists are not published (the old ones stay as they were), the reason is
// shown, and the run ends with its own exit code. An error of the work file that the sort left
// pending is reported first.
[[noreturn]] void EndAfterFailedSort(std::int16_t result) {
  platform::CheckIo(platform::SortWorkFileSite);
  CloseHostFiles();
  platform::GotoXY(25, 14);
  platform::CheckIo(platform::SortFailedPositionSite);
  const std::string reason = SortFailureReason(result);
  ShowLine("Sort failed: " + reason, platform::SortFailedLineSite);
  platform::GotoXY(1, 24);
  platform::CheckIo(platform::SortFailedLastLineSite);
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
    platform::CheckIo(platform::ChangeDirectorySite);
  }
  for (const std::string& path : directories.Paths) {
    platform::ChangeWorkingDirectory(path);
    platform::CheckIo(platform::ChangeDirectorySite);
  }
  if (directories.MissingPath) {
    platform::SetIoFailure(platform::FailurePathNotFound, "change to the directory of -C", 0,
                           "no directory follows -C");
    platform::CheckIo(platform::ChangeDirectorySite);
  }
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
  if (CheckRequested()) RunCheck(runIdentity);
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

// Any allocation that fails ends the run with the report of failure 203.
[[noreturn]] void RunOutOfMemory() {
  platform::ClearIoResult();
  platform::SetIoFailure(platform::FailureOutOfMemory, "allocate memory", 0,
                         "not enough memory is available");
  platform::CheckIo(platform::OutOfMemorySite);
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
    platform::ReportWhatBecameOfTheLists(ended.Signal);
  }
  // A run that ended inside the sort leaves the engine's memory taken and its work file; a run
  // that ended before its lists were published leaves their temporary files. All of it goes.
  sortengine::AbandonSort();
  platform::EndPublication();
  platform::AbandonOpenFiles();
  return exitCode;
}

}  // namespace roster
