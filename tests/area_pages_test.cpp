// The areas' pages and the pages' gzip copies: the names of the areas' pages for every byte, an
// area page's table and links, every link of a run's pages leading somewhere, each copy holding
// its page with its page's time, and the pages of an area gone from the board removed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/records.h"
#include "page_tools.h"
#include "pages/page_text.h"
#include "sample_board/board_table.h"
#include "test_support.h"

namespace {

using roster::ShortString;
using testing_support::BoardDirectory;
using testing_support::RunBinary;
using testing_support::RunResult;

// Runs the built program on small boards written to temporary directories and checks what it
// leaves in the page directory. Most tests take the same path: write a board, create www, run the
// binary with /W:www, then read the files back and compare links, ids, bytes or times. The first
// test calls the naming functions directly and needs no board, and the last one serves the written
// pages through a real nginx and fetches them over a plain socket. The tests share no mutable
// state, since each makes its own BoardDirectory. Within a test the order matters: www must exist
// before the run, and the run must have succeeded before its files are read.
ShortString<1> Area(std::string_view letter) {
  ShortString<1> area;
  area.Assign(letter);
  return area;
}

TEST(AreaPagesTest, EveryAreaByteGetsAFileNameOfItsOwnThatNoFileSystemFolds) {
  const struct {
    // A std::string, because the zero byte needs an explicit length: as a C string it would be
    // empty and become the same case as the last one, the area without a letter.
    std::string Letter;
    const char* Name;
  } cases[] = {
      {"A", "area-A.html"},      {"Z", "area-Z.html"},
      {"a", "area-x61.html"},    {"0", "area-x30.html"},
      {" ", "area-x20.html"},    {"/", "area-x2F.html"},
      {".", "area-x2E.html"},    {std::string(1, '\0'), "area-x00.html"},
      {"\xFF", "area-xFF.html"}, {"", "area-none.html"},
  };
  // Holds the names lower-cased, as a file system that ignores case sees them. "A" gives
  // "area-a.html" here; were "a" named by its letter too, the second insert would return false,
  // which is why it is expected as "area-x61.html".
  std::set<std::string> folded;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(roster::AreaPageName(Area(c.Letter)), c.Name);
    std::string lower = c.Name;
    // The cast to unsigned char comes first because std::tolower is undefined for negative values
    // other than EOF, which a plain char above 127 can be.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(folded.insert(lower).second) << "two areas' pages differ only in case";
  }
  // Every one of the 257 areas has a name of its own.
  std::set<std::string> names;
  // Two keys that gave the same name would leave the set smaller than AreaKeyCount. The names are
  // compared as they stand here, without lower-casing.
  for (int key = 0; key < roster::AreaKeyCount; ++key)
    names.insert(roster::AreaPageName(roster::AreaOfKey(key)));
  EXPECT_EQ(names.size(), static_cast<std::size_t>(roster::AreaKeyCount));
}

// A board of three areas, one of them of a hostile byte (a slash), with files of today.
void WriteAreaBoard(const BoardDirectory& board, const std::vector<std::string>& areas) {
  sample_board::BoardTable table;
  table.Config.AreaNames[0].Assign("Archivers");
  // The ampersand shows whether the pages escape the name: the tests look for "Basic &amp; More".
  // Entry 0 is the name of area A, entry 1 that of B.
  table.Config.AreaNames[1].Assign("Basic & More");
  const std::string today = sample_board::BoardDateText(sample_board::LocalToday());
  // Counts on across the areas, so sizes and descriptions differ between files. With ThreeAreas, A
  // gets 1001 and 1002, B 1003 and 1004, the slash 1005 and 1006. The initializers in braces are
  // evaluated in order, so the description sees the number already raised for the size.
  int number = 0;
  for (const std::string& area : areas)
    for (const char* name : {"ONE.ZIP", "TWO.ZIP"})
      table.Records.push_back(
          sample_board::MakeRecord({.Area = area,
                                    .FileName = name,
                                    .UploadDate = today,
                                    .Size = 1000.0 + ++number,
                                    .Description1 = "File " + std::to_string(number)}));
  sample_board::WriteBoardFiles(table, board.Path());
  // An existing directory is no error for create_directory, so a second call on the same board
  // replaces the board's files and keeps the pages of an earlier run. The test of the emptied area
  // depends on that.
  std::filesystem::create_directory(board.PathOf("www"));
}

// The slash stands last here but first in the lists expected below (0x2F sorts before 0x41, "A"),
// so those lists show that the pages sort the areas rather than follow the order of the records.
const std::vector<std::string> ThreeAreas = {"A", "B", "/"};

// Returns what the first group of the pattern captured in each match, in the order of the text, so
// the pattern must have a group. Without a match the result is empty.
std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  // A named object, because the iterators keep a pointer to the expression and it has to outlive
  // the loop.
  const std::regex expression(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), expression);
       it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

TEST(AreaPagesTest, AnAreasPageHoldsItsTableAndLinksTheOtherPages) {
  BoardDirectory board;
  WriteAreaBoard(board, ThreeAreas);
  const RunResult run = RunBinary(board, {"/W:www", "/N:01/01/2000", "/H:The Board"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  const std::string page = board.Read("www/area-B.html");
  EXPECT_NE(page.find("<title>The Board: Basic &amp; More</title>"), std::string::npos);
  // The total is that of B's two files alone: 1003 + 1004 = 2007 bytes, shown as 2.0 KB. A page
  // that summed other areas as well would show more.
  EXPECT_NE(page.find("<meta name=\"description\" content=\"All files in Basic &amp; More: 2 "
                      "files, 2.0 KB\">"),
            std::string::npos)
      << page.substr(0, 600);
  // One section, its own area's, whose heading links nowhere; its two rows, names linked to
  // their own ids.
  EXPECT_EQ(Matches(page, "<section id=\"([^\"]*)\""), std::vector<std::string>{"area-B"});
  EXPECT_NE(page.find("<h2 id=\"h-area-B\">Basic &amp; More</h2>"), std::string::npos);
  // The \1 repeats the captured id, so a row is found only when its link is "#" and its own id. A
  // row that linked elsewhere would be missing from the list and fail the comparison.
  EXPECT_EQ(Matches(page, "<tr id=\"([^\"]*)\"><th scope=\"row\"><a href=\"#\\1\">"),
            (std::vector<std::string>{"area-B-ONE.ZIP", "area-B-TWO.ZIP"}));
  // The index: every area, the others linked to their pages, its own to its section and current.
  const std::string index = testing_support::Between(page, "<nav class=\"areas\"", "</nav>");
  EXPECT_EQ(Matches(index, "href=\"([^\"]*)\""),
            (std::vector<std::string>{"area-x2F.html", "area-A.html", "#area-B"}));
  EXPECT_NE(index.find("<a href=\"#area-B\" aria-current=\"page\">"), std::string::npos);
  // The pages' links: the entry page, every list's page (none current), the feed.
  const std::string pages = testing_support::Between(page, "<nav class=\"pages\"", "</nav>");
  EXPECT_EQ(Matches(pages, "href=\"([^\"]*)\""),
            (std::vector<std::string>{"index.html", "since.html", "monthly.html", "all.html",
                                      "new-files.atom"}));
  EXPECT_EQ(pages.find("aria-current"), std::string::npos);
  // all.html links each area's page from its heading; the entry page lists them.
  const std::string all = board.Read("www/all.html");
  // The link must follow the h2 tag directly. On an area's own page the same heading holds the
  // bare name instead, as checked above.
  EXPECT_EQ(Matches(all, "<h2 id=\"h-[^\"]*\"><a href=\"([^\"]*)\">"),
            (std::vector<std::string>{"area-x2F.html", "area-A.html", "area-B.html"}));
  EXPECT_EQ(Matches(board.Read("www/index.html"), "<li><a href=\"(area-[^\"]*)\">"),
            (std::vector<std::string>{"area-x2F.html", "area-A.html", "area-B.html"}));
}

// The ids of a page.
std::set<std::string> IdsOf(const std::string& page) {
  std::set<std::string> ids;
  // The space ahead of id keeps attributes that merely end in those letters, such as data-id, out
  // of the set.
  for (const std::string& id : Matches(page, " id=\"([^\"]*)\"")) ids.insert(id);
  return ids;
}

TEST(AreaPagesTest, EveryLinkOfEveryPageLeadsToAFileWrittenOrARowThatExists) {
  BoardDirectory board;
  testing_support::WriteGeneratedBoard(board, 400);
  std::filesystem::create_directory(board.PathOf("www"));
  const RunResult run = RunBinary(board, {"/W:www", "/N:-30", "/L:3"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  // Filled for all pages before any link is checked, because a link may lead to a page that comes
  // later in the order of names.
  std::map<std::string, std::set<std::string>> idsOf;
  std::vector<std::string> names = testing_support::DirectoryEntries(board.PathOf("www"));
  for (const std::string& name : names)
    if (name.ends_with(".html")) idsOf[name] = IdsOf(board.Read("www/" + name));
  // Keeps the loops below from passing on a directory that holds hardly any pages; the count of
  // checked links at the end does the same for the links.
  ASSERT_GT(idsOf.size(), 6u) << "no areas' pages";
  int checked = 0;
  for (const auto& [name, ids] : idsOf) {
    SCOPED_TRACE(name);
    for (const std::string& href : Matches(board.Read("www/" + name), " href=\"([^\"]*)\"")) {
      if (href.starts_with("data:")) continue;  // the icon, given inline
      // Splits "area-A.html#x" into the file "area-A.html" and the fragment "x". Without a "#" the
      // whole href is the file, and "#x" alone leaves the file empty, which means the page itself.
      // Nothing is decoded, so an href and the id it leads to must be spelled alike.
      const std::size_t hash = href.find('#');
      const std::string file = href.substr(0, hash);
      const std::string fragment = hash == std::string::npos ? "" : href.substr(hash + 1);
      // A slash would mean another directory or a full address, so this also catches "../" and
      // links to other hosts.
      EXPECT_EQ(file.find('/'), std::string::npos) << href << " leaves the page directory";
      if (!file.empty()) {
        EXPECT_TRUE(board.Exists("www/" + file)) << href << " leads to no file";
      }
      if (!fragment.empty()) {
        const auto target = idsOf.find(file.empty() ? name : file);
        // Must end the test rather than just record a failure, since the next line reads through
        // the iterator. It also fails a fragment on a file that is not an HTML page, as only those
        // are in the map.
        ASSERT_NE(target, idsOf.end()) << href;
        EXPECT_TRUE(target->second.contains(fragment)) << href << " leads to no id";
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 400);
}

TEST(AreaPagesTest, EachCopyHoldsItsPageByteForByteWithThePagesTime) {
  BoardDirectory board;
  testing_support::WriteGeneratedBoard(board, 300);
  std::filesystem::create_directory(board.PathOf("www"));
  ASSERT_EQ(RunBinary(board, {"/W:www", "/N:-30"}).ExitCode, 0);
  int copies = 0;
  for (const std::string& name : testing_support::DirectoryEntries(board.PathOf("www"))) {
    // The .lst files are not expected to have a copy, and a copy has none of its own.
    if (name.ends_with(".lst") || name.ends_with(".gz")) continue;
    SCOPED_TRACE(name);
    const std::string copy = "www/" + name + ".gz";
    ASSERT_TRUE(board.Exists(copy));
    const std::string compressed = board.Read(copy);
    EXPECT_LT(compressed.size(), board.Read("www/" + name).size());
    EXPECT_EQ(testing_support::Gunzip(compressed), board.Read("www/" + name));
    // The word struct is needed because the function stat hides the type of the same name.
    struct stat page {
    }, gz{};
    ASSERT_EQ(::stat(board.PathOf("www/" + name).c_str(), &page), 0);
    ASSERT_EQ(::stat(board.PathOf(copy).c_str(), &gz), 0);
    EXPECT_EQ(gz.st_mtim.tv_sec, page.st_mtim.tv_sec);
    // With the nanoseconds compared too, a copy merely written in the same second as its page does
    // not pass; it has to carry the page's own time.
    EXPECT_EQ(gz.st_mtim.tv_nsec, page.st_mtim.tv_nsec);
    ++copies;
  }
  EXPECT_GT(copies, 5);
}

TEST(AreaPagesTest, ThePagesOfAnAreaThatWasEmptiedGoAndEveryOtherFileIsANewRunsOwn) {
  BoardDirectory board;
  WriteAreaBoard(board, ThreeAreas);
  ASSERT_EQ(RunBinary(board, {"/W:www"}).ExitCode, 0);
  ASSERT_TRUE(board.Exists("www/area-x2F.html"));
  // The area of a slash emptied; what a run makes of that board in a directory of its own.
  WriteAreaBoard(board, {"A", "B"});
  BoardDirectory reference;
  WriteAreaBoard(reference, {"A", "B"});
  ASSERT_EQ(RunBinary(reference, {"/W:www"}).ExitCode, 0);

  // Has to come between the rewriting of the board and the real run: only then are the emptied
  // area's files still in www for the check to report.
  const RunResult check = RunBinary(board, {"--check", "/W:www"});
  EXPECT_NE(check.Screen.find("Would remove: www/area-x2F.html www/area-x2F.html.gz\n"),
            std::string::npos)
      << check.Screen;
  // The slash sorts first, so in a list of pages to write its two names would stand right before
  // area A's. In the removal line a line break follows them, so that line does not match.
  EXPECT_EQ(check.Screen.find("www/area-x2F.html www/area-x2F.html.gz www/area-A"),
            std::string::npos)
      << "the check would write the emptied area's page";
  ASSERT_EQ(RunBinary(board, {"/W:www"}).ExitCode, 0);
  // Every file by hash, the pages' minute of making masked.
  auto masked = [](const std::string& directory) {
    // Maps each file name to a hash of its masked content, so comparing two maps finds a missing
    // or extra file as well as a changed one.
    std::map<std::string, std::size_t> files;
    // The lazy .*? stops at the first closing tag, so nothing after the paragraph is masked. The
    // dot does not match a line break, so the paragraph has to stand on one line.
    const std::regex madeAt("<p class=\"run\">.*?</p>");
    for (const std::string& name : testing_support::DirectoryEntries(directory)) {
      std::string bytes = testing_support::ReadWholeFile(directory + "/" + name);
      // Unpacked first, because the time of the run cannot be masked inside compressed bytes, and
      // two runs a minute apart would differ.
      if (name.ends_with(".gz")) bytes = "gzip:" + testing_support::Gunzip(bytes);
      files[name] = std::hash<std::string>{}(std::regex_replace(bytes, madeAt, "<run>"));
    }
    return files;
  };
  EXPECT_TRUE(masked(board.PathOf("www")) == masked(reference.PathOf("www")))
      << "the page directory is not what a run on the emptied board makes";
  EXPECT_FALSE(board.Exists("www/area-x2F.html"));
  EXPECT_FALSE(board.Exists("www/area-x2F.html.gz"));
}

// A port on 127.0.0.1 that no one listens on (the system's choice), or 0.
int FreePort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, which asks the system to choose one; getsockname then reads back which it
  // was. Closing the probe gives the port up again so that nginx can bind it.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  ::close(probe);
  return port;
}

// A connection to 127.0.0.1's port with a five-second limit on each read and write; -1 when
// nothing listens there.
int Connect(int port) {
  const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // On a timeout read returns -1, which ends the loop in Get, so a silent server cannot hang the
  // test.
  const timeval limit{.tv_sec = 5, .tv_usec = 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(connection);
    return -1;
  }
  return connection;
}

// Both fields stay empty when the connection or the request failed, so the checks of the status
// line fail then.
struct HttpReply {
  std::string Head;  // the status line and the headers, lower-cased
  std::string Body;
};

// GET of the path over HTTP/1.1, the connection closed after the reply.
HttpReply Get(int port, const std::string& path, const std::string& extraHeaders) {
  HttpReply reply;
  const int connection = Connect(port);
  if (connection < 0) return reply;
  // The extra headers go in as given, so each must end in its own CR LF; without it the Connection
  // header would run into the last one.
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
                              "Connection: close\r\n\r\n";
  if (::write(connection, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    ::close(connection);
    return reply;
  }
  std::string bytes;
  char buffer[65536];
  // Reads until the server closes, which the Connection: close header asks for, so no length has
  // to be parsed. An error or a timeout ends the loop too and leaves what had arrived.
  for (ssize_t got; (got = ::read(connection, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(got));
  ::close(connection);
  const std::size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return reply;
  reply.Head = bytes.substr(0, end);
  // Header names may come in any case, so the tests search for lower-case text, including
  // "http/1.1 200".
  for (char& c : reply.Head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Skips the four bytes of the blank line. The body stays as sent: neither gzip nor a chunked
  // transfer is undone, so it equals a file only when the server sends that file's bytes
  // unchanged.
  reply.Body = bytes.substr(end + 4);
  return reply;
}

TEST(AreaPagesTest, NginxSendsTheGzipCopyToAClientThatTakesGzipAndThePageToOneThatDoesNot) {
  const std::string nginx = "/usr/sbin/nginx";
  if (::access(nginx.c_str(), X_OK) != 0)
    GTEST_SKIP() << "nginx is not installed (scripts/test installs Debian's nginx)";
  BoardDirectory board;
  testing_support::WriteGeneratedBoard(board, 300);
  std::filesystem::create_directory(board.PathOf("www"));
  ASSERT_EQ(RunBinary(board, {"/W:www"}).ExitCode, 0);
  const int port = FreePort();
  ASSERT_GT(port, 0);
  // The example's location, for the test's page directory, in a server of its own.
  std::string location = testing_support::ReadSourceFile("examples/nginx-roster.conf");
  const std::string alias = "/var/www/bbs/";
  // Stops the test when the example names another directory; replace would otherwise be given npos
  // and throw.
  ASSERT_NE(location.find(alias), std::string::npos);
  location.replace(location.find(alias), alias.size(), board.PathOf("www") + "/");
  const std::string server = board.PathOf("nginx");
  std::filesystem::create_directory(server);
  // nginx creates these directories when it starts, and its built-in places may not be writable
  // for the user who runs the test.
  std::string temporaries;
  for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
    temporaries += std::string(kind) + "_temp_path " + server + "/" + kind + ";\n";
  // With daemon and master_process off, the forked process is itself the server, so the child's
  // process id is the right one to signal and to wait for.
  testing_support::WriteWholeFile(
      server + "/nginx.conf",
      "daemon off;\nmaster_process off;\npid " + server + "/nginx.pid;\nerror_log " + server +
          "/error.log;\nevents {}\nhttp {\naccess_log off;\n" + temporaries +
          "types { text/html html; application/atom+xml atom; }\nserver {\nlisten 127.0.0.1:" +
          std::to_string(port) + ";\n" + location + "}\n}\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child goes on to exec at once. If that fails, _exit leaves without running the test
  // program's exit handlers or flushing its copied buffers, and the parent sees that nothing
  // listens.
  if (child == 0) {
    const std::string configuration = server + "/nginx.conf";
    const std::string errors = server + "/error.log";
    ::execl(nginx.c_str(), "nginx", "-p", server.c_str(), "-c", configuration.c_str(), "-e",
            errors.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // nginx listens within five seconds, or the test fails; it is stopped whatever happens.
  bool listening = false;
  for (int tries = 0; tries < 100 && !listening; ++tries) {
    const int connection = Connect(port);
    listening = connection >= 0;
    if (listening)
      ::close(connection);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The replies are only stored here and checked after nginx is stopped. An ASSERT returns from
  // the test at once, so one placed before the wait would leave the server running.
  HttpReply compressed;
  HttpReply plain;
  if (listening) {
    compressed = Get(port, "/bbs/all.html", "Accept-Encoding: gzip\r\n");
    plain = Get(port, "/bbs/all.html", "");
  }
  ::kill(child, SIGTERM);
  int status = 0;
  // waitpid with WNOHANG returns 0 while the child runs and its process id once it is reaped,
  // which ends the loop early.
  for (int tries = 0; tries < 100 && ::waitpid(child, &status, WNOHANG) == 0; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // For a child already reaped this returns -1, so the branch is taken only when nginx still runs
  // after the wait; SIGKILL then makes the blocking waitpid certain to end.
  if (::waitpid(child, &status, WNOHANG) == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(listening) << testing_support::ReadWholeFile(server + "/error.log");
  // rfind with position 0 tests only the start of the text, so 0 means that the head begins with
  // this status.
  EXPECT_EQ(compressed.Head.rfind("http/1.1 200", 0), 0u) << compressed.Head;
  EXPECT_NE(compressed.Head.find("\r\ncontent-encoding: gzip"), std::string::npos)
      << compressed.Head;
  // Equality with the stored copy shows that nginx sent that file, not a compression of its own.
  // Comparing inside EXPECT_TRUE keeps the binary bytes out of a failure's message.
  EXPECT_TRUE(compressed.Body == board.Read("www/all.html.gz")) << "not the gzip copy's bytes";
  EXPECT_EQ(plain.Head.rfind("http/1.1 200", 0), 0u) << plain.Head;
  EXPECT_EQ(plain.Head.find("content-encoding"), std::string::npos) << plain.Head;
  EXPECT_TRUE(plain.Body == board.Read("www/all.html")) << "not the page's bytes";
}

}  // namespace
