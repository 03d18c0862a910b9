// The option rules: prefixes anywhere, values from the fourth character, the new-since date in
// each of its forms and the warnings for other values, the usage text, and ROSTER.CFG read before
// the command line with every kind of line end.
#include "options/options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/process.h"
#include "test_support.h"

namespace roster {
namespace {

using testing_support::BoardDirectory;
using testing_support::RunInProcess;

ListOptions Parsed(std::initializer_list<std::string_view> parameters) {
  ListOptions options;
  for (std::string_view parameter : parameters) ParseOption(parameter, options);
  return options;
}

TEST(ParseOptionTest, PrefixesAndValues) {
  struct Case {
    std::string parameter;
    std::string noList, phone, heading, lines, newSince;
  } cases[] = {
      {"/X:CDE", "CDE", "", "", "", ""},
      {"/x:CDE", "CDE", "", "", "", ""},
      {"/P:555-1234", "", "555-1234", "", "", ""},
      {"/h:Files", "", "", "Files", "", ""},
      {"-/H:Files", "", "", ":Files", "", ""},  // the first three characters are always dropped
      {"/X:/P:", "/P:", "/P:", "", "", ""},     // both prefixes present, same value
      {"/L:3", "", "", "", "3", ""},
      {"/N:06/15/88", "", "", "", "", "88/06/15"},
      {"/n:12/01/05", "", "", "", "", "05/12/01"},
      {"/N:06/15/1988", "", "", "", "", "88/06/15"},  // four-digit year: characters 12 and 13
      {"/N:06/15/2026", "", "", "", "", "26/06/15"},
      {"/N:06/15/19x8", "", "", "", "", "19/06/15"},  // not all digits: characters 10 and 11
      {"/N:", "", "", "", "", "/"},
      {"/N:6/5/88", "", "", "", "", "/6/5/8"},
      {"/Q:nothing", "", "", "", "", ""},
      {"X:/no", "", "", "", "", ""},
  };
  platform::StartConsoleCaptured(platform::ConsoleMode::PlainLines);  // for the /N: warnings
  for (const Case& c : cases) {
    ListOptions o = Parsed({c.parameter});
    EXPECT_EQ(o.NoListAreas.View(), c.noList) << c.parameter;
    EXPECT_EQ(o.PhoneMessage.View(), c.phone) << c.parameter;
    EXPECT_EQ(o.Heading.View(), c.heading) << c.parameter;
    EXPECT_EQ(o.NumberOfLines.View(), c.lines) << c.parameter;
    EXPECT_EQ(o.NewSince.View(), c.newSince) << c.parameter;
  }
}

TEST(ParseOptionTest, ValuesAreCutTo60AndLaterOccurrencesWin) {
  ListOptions o = Parsed({"/H:" + std::string(100, 'h'), "/X:AB", "/X:C"});
  EXPECT_EQ(o.Heading.View(), std::string(60, 'h'));
  EXPECT_EQ(o.NoListAreas.View(), "C");
  // A parameter longer than 255 characters is cut to 255 before the prefix is looked for.
  ListOptions late = Parsed({std::string(300, 'a') + "/X:Z"});
  EXPECT_EQ(late.NoListAreas.View(), "");
}

TEST(ParseOptionTest, PageDirectoryFollowsThePrefixRulesAndAnEmptyValueStillAsksForPages) {
  struct Case {
    std::vector<std::string> parameters;
    bool pages;
    std::string directory;
  } cases[] = {
      {{"/W:www"}, true, "www"},
      {{"/w:/var/www/html"}, true, "/var/www/html"},
      {{"/W:"}, true, ""},                            // the board directory
      {{"-/W:pages"}, true, ":pages"},                // the value from the fourth character
      {{"/H:Board/W:pages"}, true, "Board/W:pages"},  // the same text as the heading
      {{"/W:" + std::string(60, 'd')}, true, std::string(60, 'd')},  // the longest kept
      {{"/W:first", "/W:second"}, true, "second"},
      {{"/X:W", "W:/no", "/V:www"}, false, ""},
      {{}, false, ""},
  };
  for (const Case& c : cases) {
    ListOptions options;
    for (const std::string& parameter : c.parameters) ParseOption(parameter, options);
    const std::string shown = c.parameters.empty() ? "(none)" : c.parameters[0];
    EXPECT_EQ(options.WritePages, c.pages) << shown;
    EXPECT_EQ(options.PageDirectory.View(), c.directory) << shown;
  }
}

TEST(ParseOptionTest, UsageRequestShowsTheTextAndEndsWithCode1) {
  platform::StartConsoleCaptured(platform::ConsoleMode::PlainLines);
  ListOptions options;
  try {
    ParseOption("/H:Help/?", options);
    FAIL() << "the usage request did not end the run";
  } catch (const platform::RunEnded& ended) {
    EXPECT_EQ(ended.ExitCode, 1);
  }
  EXPECT_EQ(options.Heading.View(), "Help/?");
  EXPECT_EQ(platform::ConsoleCapture(),
            "Usage: ROSTER10 [/X:A..Z]\n \n"
            "Where A..Z = File areas to exclude from the list.  No default.\n \n");
}

// What a /N: value draws on standard error.
enum class Warned {
  Nothing,
  NoForm,        // no real date of an accepted form: the old rule's key, as it stands
  OtherCentury,  // a year that its kept two digits give to the other century
};

// The warnings name the place of the value: here a line of ROSTER.CFG.
constexpr const char* Place = "ROSTER.CFG line 3";

std::string NoFormWarning(const std::string& parameter, const std::string& key) {
  return std::string("roster: warning: ") + Place + ": \"" + parameter +
         "\" is not a real date in one of the forms MM/DD/YY, MM/DD/YYYY, YYYY-MM-DD or -DAYS "
         "(1 to 4 digits); the new-since date is \"" +
         key + "\", taken as it stands; write the date in one of those forms\n";
}

std::string CenturyWarning(const std::string& parameter, const std::string& key,
                           const std::string& standsFor) {
  return std::string("roster: warning: ") + Place + ": \"" + parameter +
         "\": a year before 1969 or after 2068 cannot be given, as only its last two digits are "
         "kept; the new-since date is \"" +
         key + "\", which stands for " + standsFor + "\n";
}

TEST(NewSinceTest, EachFormGivesItsKeyAndOtherValuesWarn) {
  const platform::CalendarReading december22{2026, 12, 22};
  struct Case {
    platform::CalendarReading today;
    std::string parameter;
    std::string key;
    Warned warned;
    std::string standsFor;  // of a year warned for its century
  } cases[] = {
      // Days back from today: within the month, across a month's end, a year's end, a leap day.
      {december22, "/N:-0", "26/12/22", Warned::Nothing, ""},
      {december22, "/N:-1", "26/12/21", Warned::Nothing, ""},
      {december22, "/n:-7", "26/12/15", Warned::Nothing, ""},
      {december22, "/N:-22", "26/11/30", Warned::Nothing, ""},
      {december22, "/N:-400", "25/11/17", Warned::Nothing, ""},
      {december22, "/N:-9999", "99/08/07", Warned::Nothing, ""},
      {{2025, 1, 15}, "/N:-400", "23/12/12", Warned::Nothing, ""},
      {{2026, 1, 1}, "/N:-1", "25/12/31", Warned::Nothing, ""},
      {{2024, 3, 1}, "/N:-1", "24/02/29", Warned::Nothing, ""},
      {{2100, 3, 1}, "/N:-1", "00/02/28", Warned::OtherCentury, "2000/02/28"},
      {{1970, 1, 5}, "/N:-0007", "69/12/29", Warned::Nothing, ""},
      // Calendar dates in the three forms.
      {december22, "/N:2026-12-01", "26/12/01", Warned::Nothing, ""},
      {december22, "/N:2000-02-29", "00/02/29", Warned::Nothing, ""},
      {december22, "/N:12/01/26", "26/12/01", Warned::Nothing, ""},
      {december22, "/N:12/01/2026", "26/12/01", Warned::Nothing, ""},
      {december22, "/N:02/29/00", "00/02/29", Warned::Nothing, ""},
      {december22, "/N:01/01/1969", "69/01/01", Warned::Nothing, ""},
      {december22, "/N:12/31/2068", "68/12/31", Warned::Nothing, ""},
      // Four-digit years that two digits give to the other century.
      {december22, "/N:01/01/1960", "60/01/01", Warned::OtherCentury, "2060/01/01"},
      {december22, "/N:1968-12-31", "68/12/31", Warned::OtherCentury, "2068/12/31"},
      {december22, "/N:01/01/2069", "69/01/01", Warned::OtherCentury, "1969/01/01"},
      // No real date of an accepted form: the old rule, as it stands.
      {december22, "/N:13/45/26", "26/13/45", Warned::NoForm, ""},
      {december22, "/N:02/29/69", "69/02/29", Warned::NoForm, ""},
      {december22, "/N:2026-13-45", "3-/2026-", Warned::NoForm, ""},
      {december22, "/N:2026-02-29", "2-/2026-", Warned::NoForm, ""},
      {december22, "/N:2026-12-1", "2-/2026-", Warned::NoForm, ""},
      // Blanks and tabs after the value are dropped.
      {december22, "/N:12/01/26 ", "26/12/01", Warned::Nothing, ""},
      {december22, "/N:-7 \t", "26/12/15", Warned::Nothing, ""},
      {december22, "/N:12/01/26 x", "26/12/01", Warned::NoForm, ""},
      {december22, "/N:6/5/88", "/6/5/8", Warned::NoForm, ""},
      {december22, "/N:-12345", "/-1234", Warned::NoForm, ""},
      {december22, "/N:-", "/-", Warned::NoForm, ""},
      {december22, "/N:-7d", "/-7d", Warned::NoForm, ""},
      {december22, "/N:+7", "/+7", Warned::NoForm, ""},
      {december22, "/N:", "/", Warned::NoForm, ""},
      {december22, "x/N:-7", "/:-7", Warned::NoForm, ""},  // the value starts at character 4
  };
  for (const Case& c : cases) {
    platform::ScopedCalendar calendar(c.today);
    platform::StartConsoleCaptured(platform::ConsoleMode::PlainLines);
    ListOptions o;
    ParseOption(c.parameter, o, Place);
    EXPECT_EQ(o.NewSince.View(), c.key) << c.parameter;
    std::string warning;
    if (c.warned == Warned::NoForm) warning = NoFormWarning(c.parameter, c.key);
    if (c.warned == Warned::OtherCentury) warning = CenturyWarning(c.parameter, c.key, c.standsFor);
    EXPECT_EQ(platform::StandardErrorCapture(), warning) << c.parameter;
  }
}

TEST(NewSinceTest, DaysBackAreShownAndBoundTheSinceList) {
  BoardDirectory board;
  std::vector<FileInfoRecord> records;
  for (const char* uploaded : {"12/14/26", "12/15/26", "12/22/26"}) {
    FileInfoRecord record = testing_support::WorkedExampleRecord();
    record.FileName.Assign(std::string("F") + uploaded[3] + uploaded[4] + ".ZIP");
    record.UploadDate.Assign(uploaded);
    records.push_back(record);
  }
  board.WriteBoard(records, BoardConfig{});
  platform::ScopedCalendar calendar({2026, 12, 22});
  testing_support::RunResult run = RunInProcess(board, {"/N:-7"});
  ASSERT_EQ(run.ExitCode, 0) << run.Screen;
  EXPECT_NE(run.Screen.find("New Since: 26/12/15\n"), std::string::npos) << run.Screen;
  EXPECT_EQ(run.Errors, "");
  const std::string since = board.Read("since.lst");
  EXPECT_EQ(since.find("F14.ZIP"), std::string::npos);
  EXPECT_NE(since.find("F15.ZIP"), std::string::npos);
  EXPECT_NE(since.find("F22.ZIP"), std::string::npos);
}

// Runs the program in a board without fileinfo.dat: it stops after showing the parameters, which
// is all these tests need to see.
std::string ParametersShown(const BoardDirectory& board, const std::vector<std::string>& args) {
  return RunInProcess(board, args).Screen;
}

TEST(ReadOptionFileTest, EveryLineEndEndsALineAndCtrlZEndsTheFile) {
  struct Case {
    std::string file;
    std::string heading, phone, lines;
  } cases[] = {
      {"/H:Crlf heading\r\n/P:phone one\r\n", "Crlf heading", "phone one", "2"},
      {"/H:Unix heading\n/P:phone two\n/L:3", "Unix heading", "phone two", "3"},
      {"/H:Mac heading\r/P:phone three\r", "Mac heading", "phone three", "2"},
      {"/H:Before\r\n\x1a/P:after the end\r\n", "Before", "", "2"},
      {"", "", "", "2"},
      {"\r\n\r\n\n\r", "", "", "2"},
      {"/H:" + std::string(77, 'x'), std::string(57, 'x'), "", "2"},  // 60 of the line used
      {"/H:long " + std::string(70, 'y') + "\n/P:next", "long " + std::string(52, 'y'), "next",
       "2"},
  };
  for (const Case& c : cases) {
    BoardDirectory board;
    board.Write("ROSTER.CFG", c.file);
    std::string screen = ParametersShown(board, {});
    EXPECT_NE(screen.find("Heading: " + c.heading + "\n"), std::string::npos) << c.file;
    EXPECT_NE(screen.find("Phone Message: " + c.phone + "\n"), std::string::npos) << c.file;
    EXPECT_NE(screen.find("Number of Lines: " + c.lines + "\n"), std::string::npos) << c.file;
  }
}

TEST(ReadOptionFileTest, CommandLineOverridesTheFileAndAnyLetterCaseIsFound) {
  BoardDirectory board;
  board.Write("roster.cfg", "/L:3\r\n/X:QR\r\n");
  std::string screen = ParametersShown(board, {"/L:2"});
  EXPECT_NE(screen.find("Number of Lines: 2\n"), std::string::npos);
  EXPECT_NE(screen.find("NoList Areas: QR\n"), std::string::npos);
}

TEST(ReadOptionFileTest, UnreadableOptionFileIsReported) {
  BoardDirectory board;
  ASSERT_EQ(::mkdir(board.PathOf("ROSTER.CFG").c_str(), 0755), 0);
  testing_support::RunResult result = RunInProcess(board, {});
  EXPECT_EQ(result.ExitCode, 5);
  EXPECT_EQ(result.Screen, "Runtime error 005 at 0002:0020.\n");
}

// A page directory longer than the option holds is refused, never cut: the cut path could name
// another site's directory. The report says where the value came from and how long it was.
TEST(ReadOptionFileTest, APageDirectoryThatWouldBeCutEndsTheRunWith003) {
  const std::string path61 = "/srv/www/" + std::string(52, 'b');  // 61 characters
  struct Case {
    std::string file;
    std::vector<std::string> parameters;
    std::string what;
  } cases[] = {
      {"",
       {"/L:3", "/W:" + path61},
       "cannot use the page directory of /W: in parameter 2: the value has 61 characters, and at "
       "most 60 are kept"},
      {"/L:3\r\n/W:" + path61 + "\r\n",
       {},
       "cannot use the page directory of /W: in ROSTER.CFG line 2: the line has 64 characters, and "
       "only the first 60 are read"},
      {"/W:" + std::string(300, 'c') + "\r\n",
       {},
       "cannot use the page directory of /W: in ROSTER.CFG line 1: the line has at least 255 "
       "characters, and only the first 60 are read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardDirectory board;
    if (!c.file.empty()) board.Write("ROSTER.CFG", c.file);
    testing_support::RunResult result = RunInProcess(board, c.parameters);
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(result.Screen, testing_support::ReportLine(3, "0002:0024"));
    EXPECT_EQ(result.Errors, testing_support::ErrorReportLine(c.what, 3, "0002:0024"));
  }
  // A line with a /W: beyond its 60th character keeps its old meaning: that part is never read.
  BoardDirectory board;
  board.Write("ROSTER.CFG", "/H:" + std::string(60, 'h') + "/W:" + path61 + "\r\n");
  const std::string screen = ParametersShown(board, {});
  EXPECT_NE(screen.find("Heading: " + std::string(57, 'h') + "\n"), std::string::npos);
  EXPECT_EQ(screen.find("0002:0024"), std::string::npos);
}

TEST(ReadOptionFileTest, UsageFromTheFileEndsTheRunBeforeAnythingIsShown) {
  BoardDirectory board;
  board.Write("ROSTER.CFG", "/H:Help/?\r\n");
  testing_support::RunResult result = RunInProcess(board, {});
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Screen.rfind("Usage: ROSTER10 [/X:A..Z]\n", 0), 0u);
}

// The sample board run with an option file and parameters, and the lists it made.
struct ListsAndErrors {
  int ExitCode;
  std::string Errors;
  std::string Lists;  // every list in use, one after the other
};

// The board has a page directory www, where /W:www puts a copy of each list.
ListsAndErrors RunWithOptions(const std::string& optionFile,
                              const std::vector<std::string>& parameters) {
  BoardDirectory board;
  testing_support::WriteSampleBoard(board);
  EXPECT_EQ(::mkdir(board.PathOf("www").c_str(), 0755), 0);
  if (!optionFile.empty()) board.Write("ROSTER.CFG", optionFile);
  const testing_support::RunResult run = testing_support::RunBinary(board, parameters);
  std::string lists;
  for (const char* name : {"since.lst", "monthly.lst", "all.lst"}) {
    if (board.Exists(name)) lists += std::string(name) + ":\n" + board.Read(name);
    const std::string copy = std::string("www/") + name;
    if (board.Exists(copy)) lists += copy + ":\n" + board.Read(copy);
  }
  return {run.ExitCode, run.Errors, lists};
}

// What is ignored, cut or of no meaning is said on standard error, one line each naming where it
// came from, and changes nothing: each run's lists are those of a run without the warning's
// cause that means the same. Comments and blank lines say nothing.
TEST(OptionWarningsTest, WhatIsIgnoredOrCutIsSaidAndMeansWhatItMeantBefore) {
  const std::string longPhone = "/P:" + std::string(70, 'p');
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> parameters;
    std::string warnings;  // standard error, whole
    std::string sameFile;  // a run that means the same, without the cause
    std::vector<std::string> sameParameters;
  } cases[] = {
      {"comments and blank lines",
       "; the nightly run\r\n# of the board\r\n\r\n  \r\n/H:Files\r\n",
       {},
       "",
       "/H:Files\r\n",
       {}},
      {"a line of no option",
       "/H:Files\r\nShow new files\r\n",
       {},
       "roster: warning: ROSTER.CFG line 2: \"Show new files\" holds no option; it is ignored (an "
       "option begins /X: /P: /H: /L: /N: or /W:, a comment with ; or #)\n",
       "/H:Files\r\n",
       {}},
      {"a byte-order mark", "\xEF\xBB\xBF/H:Files\r\n", {}, "", "/H:Files\r\n", {}},
      {"a line cut to fit",
       "/H:" + std::string(70, 'h') + "\r\n",
       {},
       "roster: warning: ROSTER.CFG line 1: the line has 73 characters; only the first 60 are "
       "read, so the value of /H: loses its last 13 characters; shorten the line to 60 "
       "characters\n",
       "/H:" + std::string(57, 'h') + "\r\n",
       {}},
      // Typos that begin with "-" are usage errors (usage_errors_test.cpp).
      {"typos on the command line",
       "",
       {"/N-7", "/L3"},
       "roster: warning: parameter 1: \"/N-7\" holds no option; it is ignored (an option begins "
       "/X: /P: /H: /L: /N: or /W:)\n"
       "roster: warning: parameter 2: \"/L3\" holds no option; it is ignored (an option begins "
       "/X: /P: /H: /L: /N: or /W:)\n",
       "",
       {}},
      {"/L: of no meaning",
       "",
       {"/L:3x"},
       "roster: warning: parameter 1: /L: is \"3x\", which is neither 2 nor 3: two lines per "
       "entry; write /L:2 or /L:3\n",
       "",
       {"/L:2"}},
      {"a phone message cut to fit",
       "",
       {longPhone},
       "roster: warning: parameter 1: the value of /P: has 70 characters; the last 10 are "
       "dropped; shorten it to 60\n",
       "",
       {"/P:" + std::string(60, 'p')}},
      {"options that mean what they say",
       "/L:3\r\n",
       {"/X:GM", "/N:-7"},
       "",
       "/L:3\r\n",
       {"/X:GM", "/N:-7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ListsAndErrors warned = RunWithOptions(c.file, c.parameters);
    const ListsAndErrors same = RunWithOptions(c.sameFile, c.sameParameters);
    EXPECT_EQ(warned.ExitCode, 0);
    EXPECT_EQ(warned.Errors, c.warnings);
    EXPECT_EQ(same.Errors, "");
    EXPECT_EQ(warned.Lists, same.Lists);
    EXPECT_FALSE(warned.Lists.empty());
  }
}

// ROSTER.CFG lines as an operator writes them: a comment (the first character that is not a
// blank or tab is ; or #) is ignored whole, options in it included; an indented line reads as
// the line without its indentation, the 60-character cut counted from the option; blanks and tabs
// after the value of /N:, /L: and /W: are dropped, also on the command line. Each run says
// nothing on standard error and writes the lists of the line written cleanly, byte for byte.
TEST(OptionLinesTest, CommentsIndentationAndTrailingBlanksReadAsTheLineWrittenCleanly) {
  struct Case {
    std::string file;
    std::vector<std::string> parameters;
    std::string cleanFile;
    std::vector<std::string> cleanParameters;
  } cases[] = {
      {"# /W:/var/www/old\r\n/H:Files\r\n", {}, "/H:Files\r\n", {}},
      {"; /X:ABC is off for now\r\n", {}, "", {}},
      {"  # set the heading with /H: below\r\n/H:My BBS\r\n", {}, "/H:My BBS\r\n", {}},
      {"\t;/L:3\r\n", {}, "", {}},
      {" /H:My BBS\r\n", {}, "/H:My BBS\r\n", {}},
      {"\t/L:3\r\n", {}, "/L:3\r\n", {}},
      {" \t /X:AB\r\n", {}, "/X:AB\r\n", {}},
      {"    /H:" + std::string(57, 'h') + "\r\n", {}, "/H:" + std::string(57, 'h') + "\r\n", {}},
      {"/N:-7 \r\n", {}, "/N:-7\r\n", {}},
      {"/N:-7\t\r\n", {}, "/N:-7\r\n", {}},
      {"/L:3 \r\n", {}, "/L:3\r\n", {}},
      {"/L:3\t \r\n", {}, "/L:3\r\n", {}},
      {"/W:www \r\n", {}, "/W:www\r\n", {}},
      {"/W:www\t\r\n", {}, "/W:www\r\n", {}},
      {"/W:www" + std::string(70, ' ') + "\r\n", {}, "/W:www\r\n", {}},  // the cut takes blanks
      {"", {"/N:-7 "}, "", {"/N:-7"}},
      {"", {"/L:3\t"}, "", {"/L:3"}},
      {"", {"/W:www "}, "", {"/W:www"}},
      {"", {"/W:www" + std::string(70, ' ')}, "", {"/W:www"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.parameters.empty() ? "" : c.parameters[0]));
    const ListsAndErrors slipped = RunWithOptions(c.file, c.parameters);
    const ListsAndErrors clean = RunWithOptions(c.cleanFile, c.cleanParameters);
    EXPECT_EQ(slipped.ExitCode, 0) << slipped.Errors;
    EXPECT_EQ(slipped.Errors, "");
    EXPECT_EQ(clean.ExitCode, 0) << clean.Errors;
    EXPECT_EQ(slipped.Lists, clean.Lists);
    EXPECT_FALSE(slipped.Lists.empty());
  }
}

// --check names the comment lines of ROSTER.CFG that it skipped, and says nothing of comments
// when there are none.
TEST(OptionLinesTest, CheckShowsTheCommentLinesSkipped) {
  struct Case {
    std::string file;
    std::string shown;  // "" when no line of comments is shown
  } cases[] = {
      {"; nightly\r\n/H:Files\r\n\r\n  # /W:old\r\n", "Comments skipped: ROSTER.CFG lines 1, 4\n"},
      {"/H:Files\r\n\t;/L:3\r\n", "Comments skipped: ROSTER.CFG line 2\n"},
      {"/H:Files\r\n\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    BoardDirectory board;
    testing_support::WriteSampleBoard(board);
    board.Write("ROSTER.CFG", c.file);
    const testing_support::RunResult check = testing_support::RunBinary(board, {"--check"});
    EXPECT_EQ(check.ExitCode, 0) << check.Errors;
    EXPECT_NE(check.Screen.find("Option file: ROSTER.CFG\n" + c.shown + "Page directory:"),
              std::string::npos)
        << check.Screen;
  }
}

}  // namespace
}  // namespace roster
