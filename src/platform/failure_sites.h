// Every place where the run checks the pending I/O result (CheckIo) and may end with
// "Runtime error NNN at SSSS:OOOO.": each location once, named for what is checked there, grouped
// by the segment of the code that checks it, and the table of them all (FailureSites), whose
// locations the compiler holds to be all different. Where one location serves several checks of
// the same kind, one constant serves them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>

namespace platform {

// A location of the report: segment and offset, shown as SSSS:OOOO in hexadecimal.
struct FailureSite {
  std::uint16_t Segment;
  std::uint16_t Offset;
  friend constexpr bool operator==(const FailureSite&, const FailureSite&) = default;
};

// The segments: the run itself, the options, the list writer and the pages.
constexpr std::uint16_t DriverSegment = 0x0001;
constexpr std::uint16_t OptionsSegment = 0x0002;
constexpr std::uint16_t ListWriterSegment = 0x0003;
constexpr std::uint16_t PagesSegment = 0x0004;

// 0001: the run (src/run/).
// The directory of -C: a control byte in its name, a change that fails, no directory after -C.
constexpr FailureSite ChangeDirectorySite{DriverSegment, 0x0004};
// The board directory: writable by others, append-only or immutable.
constexpr FailureSite BoardDirectorySite{DriverSegment, 0x0005};
// Becoming the board directory's owner (a run as root).
constexpr FailureSite RunIdentitySite{DriverSegment, 0x0006};
// --check: the page directory, and whether files can be made in it.
constexpr FailureSite CheckPageDirectorySite{DriverSegment, 0x0007};
// --check: whether files can be made in the board directory, and each name a run would replace.
constexpr FailureSite CheckOutputNameSite{DriverSegment, 0x0008};
// --check: each line of its report on standard output.
constexpr FailureSite CheckReportLineSite{DriverSegment, 0x0009};
// The parameters on the screen: the clearing of the screen, then each of their lines.
constexpr FailureSite ParametersClearScreenSite{DriverSegment, 0x0010};
constexpr FailureSite ParametersTitleLineSite{DriverSegment, 0x0011};
constexpr FailureSite ParametersBlankLineSite{DriverSegment, 0x0012};
constexpr FailureSite NumberOfLinesLineSite{DriverSegment, 0x0013};
constexpr FailureSite NoListAreasLineSite{DriverSegment, 0x0014};
constexpr FailureSite HeadingLineSite{DriverSegment, 0x0015};
constexpr FailureSite PhoneMessageLineSite{DriverSegment, 0x0016};
constexpr FailureSite NewSinceLineSite{DriverSegment, 0x0017};
// The board directory's lock: another run holds it.
constexpr FailureSite LockBoardDirectorySite{DriverSegment, 0x0018};
// The board's files: fileinfo.dat opened and sized, its count on the screen, configwc.bbs opened
// and read.
constexpr FailureSite OpenFileInfoSite{DriverSegment, 0x0020};
constexpr FailureSite FileInfoSizeSite{DriverSegment, 0x0021};
constexpr FailureSite RecordCountLineSite{DriverSegment, 0x0022};
constexpr FailureSite OpenBoardConfigSite{DriverSegment, 0x0023};
constexpr FailureSite ReadBoardConfigSite{DriverSegment, 0x0024};
// The sort's work file's name: not a name of a file the run reads.
constexpr FailureSite WorkFileNameSite{DriverSegment, 0x0025};
// --check: the end of fileinfo.dat tested, and each of its records read.
constexpr FailureSite CheckReadRecordSite{DriverSegment, 0x0026};
// The banner: the cursor placed, then each of its lines.
constexpr FailureSite BannerPositionSite{DriverSegment, 0x0030};
constexpr FailureSite BannerTitleLineSite{DriverSegment, 0x0031};
constexpr FailureSite BannerBlankLineSite{DriverSegment, 0x0032};
constexpr FailureSite BannerContactLineSite{DriverSegment, 0x0033};
// Each list's temporary file created.
constexpr FailureSite CreateListSite{DriverSegment, 0x0040};
// Each list's heading block, line by line.
constexpr FailureSite ListOpeningBlankLineSite{DriverSegment, 0x0041};
constexpr FailureSite ListHeadingLineSite{DriverSegment, 0x0042};
constexpr FailureSite ListBlankAfterHeadingSite{DriverSegment, 0x0043};
constexpr FailureSite ListPhoneMessageLineSite{DriverSegment, 0x0044};
constexpr FailureSite ListBlankAfterPhoneMessageSite{DriverSegment, 0x0045};
constexpr FailureSite ListPasswordNoteLineSite{DriverSegment, 0x0046};
constexpr FailureSite ListOpeningRuleLineSite{DriverSegment, 0x0047};
constexpr FailureSite ListBlankAfterRuleSite{DriverSegment, 0x0048};
// Each list's closing block, its write-out and its close (a sync, then the close).
constexpr FailureSite ListClosingBlankLineSite{DriverSegment, 0x0050};
constexpr FailureSite ListClosingRuleLineSite{DriverSegment, 0x0051};
constexpr FailureSite FlushListSite{DriverSegment, 0x0052};
constexpr FailureSite CloseListSite{DriverSegment, 0x0053};
// The board's files closed.
constexpr FailureSite CloseFileInfoSite{DriverSegment, 0x0060};
constexpr FailureSite CloseBoardConfigSite{DriverSegment, 0x0061};
// The end of a good run on the screen: "Finished!", the processing time, the last line.
constexpr FailureSite FinishedPositionSite{DriverSegment, 0x0070};
constexpr FailureSite FinishedLineSite{DriverSegment, 0x0071};
constexpr FailureSite ProcessingTimePositionSite{DriverSegment, 0x0072};
constexpr FailureSite ProcessingTimeLineSite{DriverSegment, 0x0073};
constexpr FailureSite FinishedLastLineSite{DriverSegment, 0x0074};
constexpr FailureSite FinishConsoleSite{DriverSegment, 0x0075};
// The publication of the lists and pages.
constexpr FailureSite PublishSite{DriverSegment, 0x0076};
// A failed sort: an error of its work file left pending, then its lines on the screen.
constexpr FailureSite SortWorkFileSite{DriverSegment, 0x0080};
constexpr FailureSite SortFailedPositionSite{DriverSegment, 0x0081};
constexpr FailureSite SortFailedLineSite{DriverSegment, 0x0082};
constexpr FailureSite SortFailedLastLineSite{DriverSegment, 0x0083};
// An allocation that failed anywhere in the run.
constexpr FailureSite OutOfMemorySite{DriverSegment, 0x0090};

// 0002: the options (src/options/).
// The usage on the screen: the clearing of the screen, then each of its lines.
constexpr FailureSite UsageClearScreenSite{OptionsSegment, 0x0010};
constexpr FailureSite UsageLineSite{OptionsSegment, 0x0011};
constexpr FailureSite UsageBlankLineSite{OptionsSegment, 0x0012};
constexpr FailureSite UsageAreasLineSite{OptionsSegment, 0x0013};
constexpr FailureSite UsageClosingBlankLineSite{OptionsSegment, 0x0014};
// ROSTER.CFG: opened, its end tested, each line read, closed.
constexpr FailureSite OpenOptionFileSite{OptionsSegment, 0x0020};
constexpr FailureSite OptionFileAtEndSite{OptionsSegment, 0x0021};
constexpr FailureSite ReadOptionLineSite{OptionsSegment, 0x0022};
constexpr FailureSite CloseOptionFileSite{OptionsSegment, 0x0023};
// The page directory of /W: refused (a control byte, the board directory's files).
constexpr FailureSite PageDirectoryOptionSite{OptionsSegment, 0x0024};
// The help or the version on standard output.
constexpr FailureSite HelpOrVersionSite{OptionsSegment, 0x0030};

// 0003: the list writer (src/lists/list_writer.cpp).
// "Reading data file..." on the screen.
constexpr FailureSite ReadingMessageSite{ListWriterSegment, 0x0010};
// The end of fileinfo.dat tested; also an error of the work file that a failed sort left pending.
constexpr FailureSite FileInfoAtEndSite{ListWriterSegment, 0x0011};
// Each record of fileinfo.dat read.
constexpr FailureSite ReadFileInfoRecordSite{ListWriterSegment, 0x0012};
// "Sorting records..." and "Writing record number:" on the screen, then the counter.
constexpr FailureSite SortingMessageSite{ListWriterSegment, 0x0013};
constexpr FailureSite WritingMessageSite{ListWriterSegment, 0x0020};
constexpr FailureSite RecordCounterSite{ListWriterSegment, 0x0021};
// An area's header, and an entry, written into a list.
constexpr FailureSite AreaHeaderSite{ListWriterSegment, 0x0022};
constexpr FailureSite ListEntrySite{ListWriterSegment, 0x0023};

// 0004: the pages and the files beside them (src/pages/, src/lists/list_pages.cpp).
// The page directory opened and locked, and each page's temporary file created.
constexpr FailureSite OpenPageDirectorySite{PagesSegment, 0x0010};
constexpr FailureSite CreatePageSite{PagesSegment, 0x0011};
// The pages of the lists not in use retired.
constexpr FailureSite RetirePagesSite{PagesSegment, 0x0012};
// A page's start, each of its rows, its end, and its close (a sync, then the close).
constexpr FailureSite PageStartSite{PagesSegment, 0x0020};
constexpr FailureSite PageRowSite{PagesSegment, 0x0021};
constexpr FailureSite PageFinishSite{PagesSegment, 0x0030};
constexpr FailureSite ClosePageSite{PagesSegment, 0x0031};
// The lists beside the pages: created, each line copied, closed.
constexpr FailureSite CreateListBesidePagesSite{PagesSegment, 0x0040};
constexpr FailureSite CopyListLineSite{PagesSegment, 0x0041};
constexpr FailureSite CloseListBesidePagesSite{PagesSegment, 0x0042};
// The entry page: created, written, closed.
constexpr FailureSite CreateEntryPageSite{PagesSegment, 0x0050};
constexpr FailureSite WriteEntryPageSite{PagesSegment, 0x0051};
constexpr FailureSite CloseEntryPageSite{PagesSegment, 0x0052};
// The feed: created, written, closed.
constexpr FailureSite CreateFeedSite{PagesSegment, 0x0060};
constexpr FailureSite WriteFeedSite{PagesSegment, 0x0061};
constexpr FailureSite CloseFeedSite{PagesSegment, 0x0062};

// Every location above, by segment and offset. A new check site gets its constant above and its
// line here.
inline constexpr FailureSite FailureSiteTable[] = {
    ChangeDirectorySite,
    BoardDirectorySite,
    RunIdentitySite,
    CheckPageDirectorySite,
    CheckOutputNameSite,
    CheckReportLineSite,
    ParametersClearScreenSite,
    ParametersTitleLineSite,
    ParametersBlankLineSite,
    NumberOfLinesLineSite,
    NoListAreasLineSite,
    HeadingLineSite,
    PhoneMessageLineSite,
    NewSinceLineSite,
    LockBoardDirectorySite,
    OpenFileInfoSite,
    FileInfoSizeSite,
    RecordCountLineSite,
    OpenBoardConfigSite,
    ReadBoardConfigSite,
    WorkFileNameSite,
    CheckReadRecordSite,
    BannerPositionSite,
    BannerTitleLineSite,
    BannerBlankLineSite,
    BannerContactLineSite,
    CreateListSite,
    ListOpeningBlankLineSite,
    ListHeadingLineSite,
    ListBlankAfterHeadingSite,
    ListPhoneMessageLineSite,
    ListBlankAfterPhoneMessageSite,
    ListPasswordNoteLineSite,
    ListOpeningRuleLineSite,
    ListBlankAfterRuleSite,
    ListClosingBlankLineSite,
    ListClosingRuleLineSite,
    FlushListSite,
    CloseListSite,
    CloseFileInfoSite,
    CloseBoardConfigSite,
    FinishedPositionSite,
    FinishedLineSite,
    ProcessingTimePositionSite,
    ProcessingTimeLineSite,
    FinishedLastLineSite,
    FinishConsoleSite,
    PublishSite,
    SortWorkFileSite,
    SortFailedPositionSite,
    SortFailedLineSite,
    SortFailedLastLineSite,
    OutOfMemorySite,

    UsageClearScreenSite,
    UsageLineSite,
    UsageBlankLineSite,
    UsageAreasLineSite,
    UsageClosingBlankLineSite,
    OpenOptionFileSite,
    OptionFileAtEndSite,
    ReadOptionLineSite,
    CloseOptionFileSite,
    PageDirectoryOptionSite,
    HelpOrVersionSite,

    ReadingMessageSite,
    FileInfoAtEndSite,
    ReadFileInfoRecordSite,
    SortingMessageSite,
    WritingMessageSite,
    RecordCounterSite,
    AreaHeaderSite,
    ListEntrySite,

    OpenPageDirectorySite,
    CreatePageSite,
    RetirePagesSite,
    PageStartSite,
    PageRowSite,
    PageFinishSite,
    ClosePageSite,
    CreateListBesidePagesSite,
    CopyListLineSite,
    CloseListBesidePagesSite,
    CreateEntryPageSite,
    WriteEntryPageSite,
    CloseEntryPageSite,
    CreateFeedSite,
    WriteFeedSite,
    CloseFeedSite,
};

// True when no two sites of the table share a location: each report names one place of the code.
constexpr bool NoTwoFailureSitesAlike() {
  for (std::size_t i = 0; i < std::size(FailureSiteTable); ++i)
    for (std::size_t j = i + 1; j < std::size(FailureSiteTable); ++j)
      if (FailureSiteTable[i] == FailureSiteTable[j]) return false;
  return true;
}
static_assert(NoTwoFailureSitesAlike(), "two failure sites share a location");

// True when the table runs by segment, then offset, so that a reader finds a location in it.
constexpr bool FailureSitesInOrder() {
  for (std::size_t i = 1; i < std::size(FailureSiteTable); ++i) {
    const FailureSite& before = FailureSiteTable[i - 1];
    const FailureSite& after = FailureSiteTable[i];
    if (before.Segment > after.Segment) return false;
    if (before.Segment == after.Segment && before.Offset >= after.Offset) return false;
  }
  return true;
}
static_assert(FailureSitesInOrder(), "the failure sites' table is out of order");

// Returns every location of the table, by segment and offset. Cannot fail.
constexpr std::span<const FailureSite> FailureSites() { return FailureSiteTable; }

// Returns the location as the report shows it: "0001:0040". Cannot fail.
std::string FailureSiteText(FailureSite site);

}  // namespace platform
