// The pages of the lists in use: which page takes what, the texts that only the lists know (what
// each list holds), the lists beside the pages, the entry page and the feed; the files themselves
// are pages/page_files.h's, pages/entry_page.h's and pages/feed.h's.
#include "lists/list_pages.h"

#include <cassert>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

#include "lists/list_set.h"
#include "lists/run_state.h"
#include "options/options.h"
#include "pages/entry_page.h"
#include "pages/feed.h"
#include "pages/figures.h"
#include "pages/page_files.h"
#include "pages/page_mark.h"
#include "pages/page_text.h"
#include "platform/files/text_output.h"
#include "platform/publication/linked_outputs.h"
#include "platform/publication/publication.h"
#include "platform/publication/publish_directories.h"
#include "platform/publication/temporary_files.h"
#include "platform/run_error.h"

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

// The lists' second files in the page directory, by list number; used only when
// ListsBeside is true. On the board directory's file system (CopiesLinked) nothing is written
// into them while the lists are: each becomes a hard link of its finished list, or where no link
// may stand for it, gets its list's bytes then.
platform::TextFileOut ListCopies[ListCount + 1];
bool ListsBeside = false;
bool CopiesLinked = false;

// The entry page's file and the feed, made by CreatePages.
PageOutput EntryPageFile;
FeedOutput Feed;

// The directory of the pages, opened by CreatePages.
int PageDirectory = -1;

// The areas' pages, one for each area of all.lst, made in sort order as the area's first entry
// comes and finished after its last, so at most one is open at a time; each stays here until
// the publication, which needs its files.
std::deque<PageFile> AreaPageFiles;
bool AreaPageOpen = false;

// The names of the lists' gzip copies, by list number, as RetiredPageNames gives them.
const std::string CompressedPageNames[ListCount + 1] = {
    "", CompressedName(PageFileNames[SinceList]), CompressedName(PageFileNames[MonthlyList]),
    CompressedName(PageFileNames[AllList])};

// What each list holds in a few words, by list number, formed by CreatePages.
std::string Titles[ListCount + 1];

// The run's moment on the pages, read by StartPages; the entry page and the feed give it too.
RunMoment Moment;

int RepeatOf(const FileInfoRecord& record) {
  if (Last.Any && Last.Area.View() == record.Area.View() &&
      Last.Name.View() == record.FileName.View()) {
    return ++Last.Repeat;
  }
  Last = {.Any = true, .Area = record.Area, .Name = record.FileName, .Repeat = 1};
  return 1;
}

// A bound of the form YY/MM/DD shown as an ISO date, 2026-12-01 (by the century rule); any other
// as it stands.
std::string ShownDate(std::string_view key) {
  if (key.size() == 8 && key[2] == '/' && key[5] == '/') {
    std::string iso;
    const std::string stored = std::string(key.substr(3, 5)) + "/" + std::string(key.substr(0, 2));
    if (AppendIsoDate(iso, stored)) return iso;
  }
  return std::string(key);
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

std::string TitleOf(int list) {
  switch (list) {
    case SinceList:
      return "New files since " + ShownDate(SinceDates[SinceList].View());
    case MonthlyList:
      return "Files of this month";
    default:
      return "All files";
  }
}

// The list whose newest files the feed holds: since.lst with a new-since date, else monthly.lst.
int FeedList() { return FirstList; }

// The links between the pages: every list's page, none of them current on an area's page.
std::size_t ListLinks(PageLink (&links)[ListCount], int current) {
  std::size_t linkCount = 0;
  for (int other = FirstList; other <= ListCount; ++other)
    links[linkCount++] = {
        .Href = PageFileNames[other], .Label = Titles[other], .Current = other == current};
  return linkCount;
}

// Finishes the area's page that stands open.
void FinishAreaPage() {
  if (!AreaPageOpen) return;
  FinishPageFile(AreaPageFiles.back());
  AreaPageOpen = false;
}

// Creates and starts the page of the entry's area, when its area's page is not the open one.
void OpenAreaPage(const ShortString<1>& area) {
  if (AreaPageOpen && AreaPageFiles.back().Section.Area.View() == area.View()) return;
  FinishAreaPage();
  const int key = AreaKey(area);
  const PageTally& all = Pages[AllList].Tally;
  assert(all.Areas[key].Entries > 0);
  PageFile& page = AreaPageFiles.emplace_back();
  page.Tally.Areas[key] = all.Areas[key];
  page.Tally.All = all.Areas[key];
  CreatePageFile(page, PageDirectory, AreaPageName(area));
  PageLink links[ListCount];
  const std::size_t linkCount = ListLinks(links, 0);
  StartPageFile(page,
                {.Heading = Options.Heading.View(),
                 .PhoneMessage = Options.PhoneMessage.View(),
                 .TextCapacity = OptionCapacity,
                 .Run = Moment,
                 .Pages = std::span<const PageLink>(links, linkCount),
                 .EntryHref = EntryPageName,
                 .FeedHref = FeedFileName,
                 .AreaPages = &all,
                 .OwnArea = key},
                Board);
  AreaPageOpen = true;
}

FeedTop FeedTopOf(const RunMoment& moment) {
  return {.Heading = Options.Heading.View(),
          .TextCapacity = OptionCapacity,
          .Title = Titles[FeedList()],
          .PageHref = PageFileNames[FeedList()],
          .FeedHref = FeedFileName,
          .ListName = ListFileNames[FeedList()],
          .Run = moment};
}

}  // namespace

bool PagesInUse() { return Options.WritePages; }

void CopyListLine(int list, std::string_view line) {
  if (!ListsBeside || CopiesLinked) return;
  platform::WriteTextLine(ListCopies[list], line);
  platform::CheckIo(platform::CopyListLineSite);
}

void CopyListLines(int list, std::string_view lines) {
  if (!ListsBeside || CopiesLinked) return;
  platform::WriteTextLines(ListCopies[list], lines);
  platform::CheckIo(platform::CopyListLineSite);
}

void CreatePages() {
  ListsBeside = false;
  CopiesLinked = false;
  for (platform::TextFileOut& copy : ListCopies) copy = {};
  EntryPageFile = {};
  Feed = {};
  AreaPageFiles.clear();
  AreaPageOpen = false;
  PageDirectory = -1;
  if (!PagesInUse()) return;
  const int directory = OpenPageDirectory(Options.PageDirectory.View());
  PageDirectory = directory;
  for (int i = FirstList; i <= ListCount; ++i) {
    CreatePageFile(Pages[i], directory, PageFileNames[i]);
    Titles[i] = TitleOf(i);
  }
  // A page directory that is the board directory, under any name, gets no second list.
  ListsBeside = directory != platform::BoardDirectoryNumber;
  CopiesLinked =
      ListsBeside && platform::OnOneFileSystem(directory, platform::BoardDirectoryNumber);
  if (ListsBeside) {
    for (int i = FirstList; i <= ListCount; ++i) {
      platform::CreateOutputFile(ListCopies[i], directory, ListFileNames[i]);
      platform::CheckIo(platform::CreateListBesidePagesSite);
    }
  }
  CreateEntryPageFile(EntryPageFile, directory, EntryPageName);
  CreateFeedFile(Feed, directory, FeedFileName);
  for (int i = SinceList; i < FirstList; ++i) {
    const std::vector<std::string_view> names =
        RetiredPageNames(i, directory == platform::BoardDirectoryNumber);
    platform::RetireOutputNames(directory, names, PageMark());
    platform::CheckIo(platform::RetirePagesSite);
  }
}

std::vector<std::string_view> RetiredPageNames(int list, bool pageDirectoryIsBoardDirectory) {
  assert(list >= SinceList && list <= ListCount);
  std::vector<std::string_view> names = {PageFileNames[list], CompressedPageNames[list]};
  if (!pageDirectoryIsBoardDirectory) names.push_back(ListFileNames[list]);
  return names;
}

std::vector<std::string> AreaPageNames(int key) {
  const std::string page = AreaPageName(AreaOfKey(key));
  return {page, CompressedName(page)};
}

void TallyForPages(const FileInfoRecord& record, unsigned lists) {
  for (int i = FirstList; i <= ListCount; ++i)
    if ((lists & ListBit(i)) != 0) AddToTally(Pages[i].Tally, record.Area, record.Size);
}

void StartPages() {
  Last = {};
  if (!PagesInUse()) return;
  Moment = MomentOfRun();
  const RunMoment moment = Moment;
  // The pages of areas that all.lst no longer has go at publication, as the pages of lists not
  // in use do.
  const PageTally& all = Pages[AllList].Tally;
  for (int key = 0; key < AreaKeyCount; ++key) {
    if (all.Areas[key].Entries > 0) continue;
    const std::vector<std::string> names = AreaPageNames(key);
    const std::string_view views[] = {names[0], names[1]};
    platform::RetireOutputNames(PageDirectory, views, PageMark());
    platform::CheckIo(platform::RetirePagesSite);
  }
  for (int i = FirstList; i <= ListCount; ++i) {
    PageLink links[ListCount];
    const std::size_t linkCount = ListLinks(links, i);
    Pages[i].Section.AreaPages = &all;
    const std::string selection = SelectionOf(i);
    StartPageFile(Pages[i],
                  {.Heading = Options.Heading.View(),
                   .PhoneMessage = Options.PhoneMessage.View(),
                   .TextCapacity = OptionCapacity,
                   .Selection = selection,
                   .Run = moment,
                   .Title = Titles[i],
                   .Pages = std::span<const PageLink>(links, linkCount),
                   .EntryHref = EntryPageName,
                   // The list beside the page: the second file in the page directory, or the
                   // list itself when the page directory is the board directory.
                   .ListHref = ListFileNames[i],
                   .FeedHref = FeedFileName,
                   .AreaPages = &all},
                  Board);
  }
}

void WritePageEntries(unsigned lists, const FileInfoRecord& record, bool threeLines) {
  Row.clear();
  const int repeat = RepeatOf(record);
  RowAnchorText rowId;
  AppendPageRow(Row, record, threeLines,
                FormRowAnchor(rowId, record.Area, record.FileName, repeat));
  for (int i = FirstList; i <= ListCount; ++i)
    if ((lists & ListBit(i)) != 0) WritePageRow(Pages[i], Row, record.Area, Board, threeLines);
  if ((lists & ListBit(AllList)) != 0) {
    OpenAreaPage(record.Area);
    WritePageRow(AreaPageFiles.back(), Row, record.Area, Board, threeLines);
  }
  if ((lists & ListBit(FeedList())) != 0) Feed.Newest.Offer(record, repeat);
}

void ClosePages() {
  if (!PagesInUse()) return;
  FinishAreaPage();
  for (int i = FirstList; i <= ListCount; ++i) FinishPageFile(Pages[i]);
  if (ListsBeside) {
    for (int i = FirstList; i <= ListCount; ++i) {
      // The list is closed (CloseLists), so its link or its bytes are the whole list.
      if (CopiesLinked) {
        if (platform::LinkOutputFile(ListFiles[i], ListCopies[i])) continue;
        platform::CheckIo(platform::CloseListBesidePagesSite);
        platform::CopyOutputFileBytes(ListFiles[i], ListCopies[i]);
        platform::CheckIo(platform::CopyListLineSite);
      }
      platform::CloseTextFile(ListCopies[i]);  // synced to disk, then closed
      platform::CheckIo(platform::CloseListBesidePagesSite);
    }
  }
  const RunMoment moment = Moment;
  EntryPageList lists[ListCount];
  std::size_t listCount = 0;
  for (int i = FirstList; i <= ListCount; ++i)
    lists[listCount++] = {.PageHref = PageFileNames[i],
                          .Label = Titles[i],
                          .ListHref = ListFileNames[i],
                          .Totals = Pages[i].Tally.All};
  WriteEntryPageFile(EntryPageFile, {.Heading = Options.Heading.View(),
                                     .PhoneMessage = Options.PhoneMessage.View(),
                                     .TextCapacity = OptionCapacity,
                                     .Run = moment,
                                     .Lists = std::span<const EntryPageList>(lists, listCount),
                                     .FeedHref = FeedFileName,
                                     .FeedLabel = Titles[FeedList()],
                                     .AreaPages = &Pages[AllList].Tally,
                                     .Board = &Board});
  FinishFeedFile(Feed, FeedTopOf(moment), Board);
}

}  // namespace roster
