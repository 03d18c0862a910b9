// The check of a set-up (--check): the options, the board's files, the directories and the files
// a run would make and replace, each list's entries and the pages a run would remove, said on
// standard output, in the order a run meets them; a refusal ends the check as it would end the run.
#include "run/check.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lists/list_pages.h"
#include "lists/list_rule.h"
#include "lists/list_set.h"
#include "lists/run_state.h"
#include "pages/page_mark.h"
#include "pages/page_output.h"
#include "platform/console/console.h"
#include "platform/console/control_bytes.h"
#include "platform/console/stops.h"
#include "platform/directories/directory_check.h"
#include "platform/directories/working_directory.h"
#include "platform/files/any_case_name.h"
#include "platform/files/record_file.h"
#include "platform/process.h"
#include "platform/publication/publication.h"
#include "platform/publication/publish_directories.h"
#include "platform/publication/temporary_files.h"
#include "platform/run_error.h"
#include "run/driver.h"
#include "run/run_steps.h"
#include "sort/sort_engine.h"

namespace roster {
namespace {

// For --check: whether a run could make and replace each file it would, in the order the run
// makes them: the lists in the board directory, then with /W: the page directory and in it the
// pages, the lists beside them (unless it is the board directory), the entry page and the feed.
// The pages, the entry page and the feed only where roster wrote what stands there. Returns the
// names in the page directory; a refusal ends the check as it would end the run.
struct PageName {
  std::string Name;
  const platform::OwnerMark* Mark;  // what a file there must hold, or nothing
};
std::vector<PageName> CheckOutputs(const std::string& pageDirectory) {
  platform::CheckFilesCanBeMade("");
  platform::CheckIo(platform::CheckOutputNameSite);
  for (int list = FirstList; list <= ListCount; ++list) {
    platform::CheckOutputName("", ListFileNames[list]);
    platform::CheckIo(platform::CheckOutputNameSite);
  }
  std::vector<PageName> pageNames;
  if (!Options.WritePages) return pageNames;
  platform::CheckOutputDirectory(pageDirectory);
  platform::CheckIo(platform::CheckPageDirectorySite);
  platform::CheckFilesCanBeMade(pageDirectory);
  platform::CheckIo(platform::CheckPageDirectorySite);
  for (int list = FirstList; list <= ListCount; ++list) {
    pageNames.push_back({PageFileNames[list], &PageMark()});
    pageNames.push_back({CompressedName(PageFileNames[list]), &PageMark()});
  }
  if (!platform::NamesBoardDirectory(pageDirectory))
    for (int list = FirstList; list <= ListCount; ++list)
      pageNames.push_back({ListFileNames[list], nullptr});
  for (const char* name : {EntryPageName, FeedFileName}) {
    pageNames.push_back({name, &PageMark()});
    pageNames.push_back({CompressedName(name), &PageMark()});
  }
  for (const PageName& page : pageNames) {
    platform::CheckOutputName(pageDirectory, page.Name, page.Mark);
    platform::CheckIo(platform::CheckOutputNameSite);
  }
  return pageNames;
}

}  // namespace

[[noreturn]] void RunCheck(const platform::RunIdentity& identity) {
  // Each line with its control bytes escaped: an option or a path cannot drive the terminal.
  auto say = [](const std::string& line) {
    platform::WriteStandardOutput(platform::EscapeControlBytes(line) + "\n");
    platform::CheckIo(platform::CheckReportLineSite);
  };
  say("roster --check in " + platform::WorkingDirectoryPath() + ": nothing is written");
  say("Run as: " + identity.Name + (identity.Changes ? " (the board directory's owner)" : ""));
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
  bool areaOfAll[AreaKeyCount] = {};  // the areas of all.lst, which get pages of their own
  std::int32_t recordsRead = 0;
  FileInfoRecord record;
  while (true) {
    platform::ActOnStop();
    const bool atEnd = platform::RecordFileAtEnd(FileInfoFile);
    platform::CheckIo(platform::CheckReadRecordSite);
    if (atEnd) break;
    platform::ReadRecord(FileInfoFile, &record);
    platform::CheckIo(platform::CheckReadRecordSite);
    if (++recordsRead > sortengine::MaxItems) {
      CloseHostFiles();
      say("Sort failed: " + std::string(SortFailureReason(sortengine::SortTooManyItems)));
      platform::ReportOnStandardError(SortFailureReport(sortengine::SortTooManyItems));
      platform::ExitRun(SortFailedExitCode);
    }
    const unsigned lists = ListsTaking(record, rule);
    for (int list = FirstList; list <= ListCount; ++list)
      if (lists & ListBit(list)) ++entries[list];
    if (lists & ListBit(AllList)) areaOfAll[AreaKey(record.Area)] = true;
  }
  CloseHostFiles();
  // The areas' pages, which a run makes as their areas come out of the sort, checked as the rest.
  std::vector<std::string> areaPageNames;
  if (Options.WritePages)
    for (int key = 0; key < AreaKeyCount; ++key) {
      if (!areaOfAll[key]) continue;
      for (std::string& name : AreaPageNames(key)) {
        platform::CheckOutputName(pageDirectory, name, &PageMark());
        platform::CheckIo(platform::CheckOutputNameSite);
        areaPageNames.push_back(std::move(name));
      }
    }
  // The pages of the lists not in use that a run would remove.
  std::vector<std::string> removed;
  if (Options.WritePages) {
    const bool pagesInBoardDirectory = platform::NamesBoardDirectory(pageDirectory);
    for (int list = SinceList; list < FirstList; ++list) {
      const std::vector<std::string_view> names = RetiredPageNames(list, pagesInBoardDirectory);
      for (std::string& name : platform::NamesToRetire(pageDirectory, names, PageMark()))
        removed.push_back(std::move(name));
    }
    for (int key = 0; key < AreaKeyCount; ++key) {
      if (areaOfAll[key]) continue;
      const std::vector<std::string> names = AreaPageNames(key);
      const std::string_view views[] = {names[0], names[1]};
      for (std::string& name : platform::NamesToRetire(pageDirectory, views, PageMark()))
        removed.push_back(std::move(name));
    }
  }
  std::string written;
  for (int list = FirstList; list <= ListCount; ++list) {
    say(std::string(ListFileNames[list]) + ": " + text::IntText(entries[list]) + " entries");
    written += std::string(written.empty() ? "" : " ") + ListFileNames[list];
  }
  const std::string pagePrefix = pageDirectory.empty() ? "" : pageDirectory + "/";
  for (const PageName& page : pageNames) written += " " + pagePrefix + page.Name;
  for (const std::string& name : areaPageNames) written += " " + pagePrefix + name;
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

}  // namespace roster
