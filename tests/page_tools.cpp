// tidy and headless Chromium for the page tests: finding them, running them, and the probe that
// reads a loaded page as a reader sees it.
#include "page_tools.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

namespace testing_support {

// Inflates in pieces of up to 64 KiB into one string. A failure is recorded with ADD_FAILURE,
// which does not stop the test, so the caller goes on with "" and must expect it.
std::string Gunzip(const std::string& compressed) {
  z_stream stream{};
  // 15 is zlib's largest window, and adding 16 makes inflate accept the gzip wrapper alone: raw
  // deflate or zlib-wrapped data ends as a failure below.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) {
    ADD_FAILURE() << "inflateInit2 failed";
    return "";
  }
  std::string out;
  char buffer[65536];
  // The cast is for zlib's non-const next_in; inflate reads the input without changing it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int result = Z_OK;
  // Input that stops short cannot spin here: once inflate can make no progress it returns
  // Z_BUF_ERROR, which ends the loop just as Z_STREAM_END does. Empty input takes the same way out
  // on the first pass.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    // avail_out is what inflate left unused, so a last pass that leaves 65000 of the 65536 bytes
    // free appends 536.
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  // Reaching the end of the stream is not enough: bytes after it, a second gzip member among them,
  // leave avail_in above 0 and count as a failure.
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  // Freed before the check, so that both returns below leave nothing of zlib's allocated.
  inflateEnd(&stream);
  if (!whole) {
    ADD_FAILURE() << "not one whole gzip stream (inflate: " << result << ")";
    return "";
  }
  return out;
}

namespace {

// Run inside the page after its own script: what a reader sees, and what the filter box does.
// Each finding goes into a <pre> of its own at the end of the body.
constexpr const char* Probe = R"(<script>
(function () {
  function put(id, text) {
    var pre = document.createElement("pre");
    pre.id = id;
    pre.textContent = String(text);
    document.body.appendChild(pre);
  }
  // The count at the start of a text, read past its thousands separators.
  function number(text) {
    return parseInt(text.replace(/,/g, ""), 10);
  }
  function shownRows() {
    var names = [];
    document.querySelectorAll("main tbody tr").forEach(function (row) {
      // Shown: laid out and not in a part the page skips (content-visibility:hidden).
      if (row.checkVisibility()) names.push(row.cells[0].textContent.split(" ")[0]);
    });
    return names.join(",");
  }
  // A block of rows is laid out only when it comes near the window; the probe reads what a reader
  // who scrolls through the whole page sees, so every block is laid out first.
  document.querySelectorAll("main tbody").forEach(function (block) {
    block.style.contentVisibility = "visible";
  });
  var text = document.body.innerText;
  var scripts = document.querySelectorAll("script").length - 1;
  var unresolved = [];
  var links = document.querySelectorAll("nav.areas a");
  links.forEach(function (link) {
    var target = document.getElementById(link.hash.slice(1));
    if (!target || target.tagName !== "SECTION") unresolved.push(link.hash);
  });
  var areas = [];
  document.querySelectorAll("main section h2").forEach(function (heading) {
    areas.push(heading.textContent);
  });
  var rows = [];
  document.querySelectorAll("main tbody tr").forEach(function (row) {
    // The name without the lock and the space before it.
    var cell = row.cells[0].cloneNode(true);
    var lock = cell.querySelector(".lock");
    if (lock) lock.remove();
    rows.push(lock ? cell.textContent.slice(0, -1) : cell.textContent);
  });
  // Every count of the index against the rows of its section, the total against all rows.
  var wrong = [];
  links.forEach(function (link) {
    var target = document.getElementById(link.hash.slice(1));
    var shown = target ? target.querySelectorAll("tbody tr").length : -1;
    var count = number(link.parentNode.querySelector(".count").textContent);
    if (count !== shown) wrong.push(link.textContent + " " + count + "/" + shown);
  });
  var totals = document.querySelector(".totals");
  var total = totals ? number(totals.textContent) : -1;
  if (isNaN(total)) total = 0;  // "No files."
  if (total !== rows.length) wrong.push("total " + total + "/" + rows.length);
  var box = document.getElementById("filter");
  // The rows the filter shows: those of its panel over the page while it is open, else the areas'.
  function filter(words) {
    box.value = words;
    box.dispatchEvent(new Event("input"));
    var panel = document.querySelector("#find [role=region]");
    if (!panel || !panel.checkVisibility()) return shownRows();
    var names = [];
    panel.querySelectorAll("tbody tr").forEach(function (row) {
      names.push(row.cells[0].textContent.split(" ")[0]);
    });
    return names.join(",");
  }
  put("probe-text", text);
  put("probe-scripts", scripts + " " + document.querySelectorAll("main script").length);
  put("probe-links", links.length + " " + document.querySelectorAll("main section").length +
      " " + unresolved.join(","));
  put("probe-counts", wrong.length ? wrong.join(",") : "ok");
  put("probe-areas", areas.join("\n"));
  put("probe-rows", rows.join("\n"));
  put("probe-filter", box ? filter("lister") + "|" + filter("games") + "|" + filter("") : "none");
})();
</script>
</body>)";

// Text between <pre id="id"> and the next </pre> in Chromium's serialised DOM, its references
// turned back into characters.
std::string ProbeText(const std::string& dom, const std::string& id) {
  // Between keeps the opening tag, so an empty result means that the element is missing. A probe
  // that wrote an empty text still gives the bare tag here and comes back as "", not as "<missing
  // ...>".
  std::string text = Between(dom, "<pre id=\"" + id + "\">", "</pre>");
  if (text.empty()) return "<missing " + id + ">";
  text = text.substr(text.find('>') + 1);
  // The ampersand must come last. A page text of "&lt;" is serialised as "&amp;lt;"; turning
  // "&amp;" back first would make "&lt;" of it, and the next step would wrongly make that "<".
  const std::pair<std::string, std::string> references[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}};
  for (const auto& [reference, character] : references) {
    // The search goes on behind the character just put in, so a restored "&" is not read again as
    // the start of a reference: "&amp;amp;" becomes "&amp;" and stays so.
    for (std::size_t at = text.find(reference); at != std::string::npos;
         at = text.find(reference, at + character.size()))
      text.replace(at, reference.size(), character);
  }
  return text;
}

}  // namespace

// With "x<b>y</b>", "<b>" and "</b>" the result is "<b>y". Because from is kept, callers can tell
// an empty stretch from a missing one.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  std::size_t start = text.find(from);
  if (start == std::string::npos) return "";
  std::size_t end = text.find(to, start);
  if (end == std::string::npos) return "";
  return text.substr(start, end - start);
}

// Tries the directories from left to right, so the first executable match wins. Without PATH in
// the environment the two usual system directories are searched.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // After the last entry start is one past the size, which ends the loop. For "/usr/bin:/bin", 13
  // characters long, start takes the values 0, 9 and 14.
  while (start <= directories.size()) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    std::string candidate = directories.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

std::string UsableStrace() {
  // A static local, so the trial run below happens once per test process and later calls return
  // the stored answer.
  static const std::string strace = [] {
    const std::string found = FindProgram("strace");
    if (found.empty()) return found;
    // Finding strace is not enough, since a container or a kernel setting may forbid tracing.
    // strace passes on the exit status of the program it runs, so 0 here means that /bin/true
    // really ran under it.
    const std::string command = found + " -f -o /dev/null /bin/true >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? found : std::string();
  }();
  return strace;
}

// Callers check UsableStrace() first: with an empty path execv fails and the run reports 122. The
// child changes into the board directory before strace starts, so a relative tracePath is taken
// from there.
RunResult RunUnderStrace(const BoardDirectory& board, const std::vector<std::string>& parameters,
                         const std::vector<std::string>& straceOptions,
                         const std::string& tracePath) {
  const std::string screenPath = board.Path() + ".strace.out";
  const std::string errorsPath = board.Path() + ".strace.err";
  std::vector<std::string> arguments = {UsableStrace(), "-f", "-o",
                                        tracePath.empty() ? "/dev/null" : tracePath};
  arguments.insert(arguments.end(), straceOptions.begin(), straceOptions.end());
  // The order matters: strace takes what stands before the program's name as its own options and
  // hands everything after it to the program.
  arguments.push_back(ROSTER_BINARY);
  arguments.insert(arguments.end(), parameters.begin(), parameters.end());
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int screen = ::open(screenPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 120 tells a failed set-up from 122, a failed execv. _exit leaves without running the exit
    // handlers or flushing the stdio buffers that the child copied from the test process.
    if (in < 0 || screen < 0 || errors < 0 || ::chdir(board.Path().c_str()) != 0) ::_exit(120);
    ::dup2(in, STDIN_FILENO);
    ::dup2(screen, STDOUT_FILENO);
    ::dup2(errors, STDERR_FILENO);
    // Keeps files that the test process has open from reaching strace and the program. It also
    // closes the three descriptors opened above, whose copies at 0 to 2 remain.
    for (int descriptor = 3; descriptor < 1024; ++descriptor) ::close(descriptor);
    // The leak check of a sanitizer build cannot work under a tracer.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ::alarm(60);
    // The pointers lead into the strings of arguments, which must not change from here on. execv
    // needs the null pointer at the end.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(122);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  RunResult result;
  // Death by a signal is told as a shell does it: SIGALRM, 14 on Linux, gives 142.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.Screen = ReadWholeFile(screenPath);
  result.Errors = ReadWholeFile(errorsPath);
  std::filesystem::remove(screenPath);
  std::filesystem::remove(errorsPath);
  return result;
}

// The first argument is handed to execv as it stands, without a search on PATH, so it must be a
// path, as FindProgram returns it. The tool keeps the test's own working directory, which is why
// callers name files through PathOf. The output files have fixed names, so two runs in one
// directory must not overlap.
ToolResult RunTool(const BoardDirectory& directory, const std::vector<std::string>& arguments) {
  const std::string outPath = directory.PathOf("tool.out");
  const std::string errPath = directory.PathOf("tool.err");
  pid_t child = ::fork();
  if (child == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 means that a file could not be opened, 127 that the program could not be started.
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::alarm(120);
    std::vector<char*> argv;
    // execv wants pointers to non-const characters but does not write through them.
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ToolResult result;
  int status = 0;
  // When fork or waitpid fails, ExitCode keeps its -1, which no finished program can give.
  if (child > 0 && ::waitpid(child, &status, 0) == child)
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.Output = directory.Read("tool.out");
  result.Errors = directory.Read("tool.err");
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return result;
}

std::string TidyPath() { return FindProgram("tidy"); }

// Reads tidy's standard error line by line. The closing line with the exit status is left out for
// status 0, and for status 1 when the aria-current warnings were all there was; real warnings are
// therefore followed by "tidy exited with 1".
std::string TidyFindings(const BoardDirectory& directory, const std::string& name) {
  const ToolResult result = RunTool(directory, {TidyPath(), "-q", "-e", directory.PathOf(name)});
  std::string findings;
  std::size_t start = 0;
  while (start < result.Errors.size()) {
    std::size_t end = result.Errors.find('\n', start);
    // A last line without a line feed is still taken.
    if (end == std::string::npos) end = result.Errors.size();
    const std::string line = result.Errors.substr(start, end - start);
    if (line.find("proprietary attribute \"aria-current\"") == std::string::npos)
      findings += line + "\n";
    start = end + 1;
  }
  // 1: warnings only, which are all in the findings; 2: errors.
  if (result.ExitCode != 0 && !(result.ExitCode == 1 && findings.empty() && !result.Errors.empty()))
    findings += "tidy exited with " + std::to_string(result.ExitCode) + "\n";
  return findings;
}

// Distributions install the browser under one name or the other; "chromium" is preferred when both
// are there.
std::string ChromiumPath() {
  std::string chromium = FindProgram("chromium");
  return chromium.empty() ? FindProgram("chromium-browser") : chromium;
}

// The page itself is not touched: the probe goes into a copy, Chromium runs it and prints the
// resulting DOM, and ProbeText picks each finding out of that output.
PageSeen LoadInChromium(const BoardDirectory& directory, const std::string& pageName) {
  std::string page = directory.Read(pageName);
  // The last "</body>" is the one replaced, since the same text may occur earlier, in a script for
  // instance. Probe ends with a "</body>" of its own, so the copy stays complete. A page without
  // the tag is loaded unprobed, and its fields read "<missing ...>".
  const std::size_t end = page.rfind("</body>");
  if (end != std::string::npos) page.replace(end, 7, Probe);
  // The directory part is dropped: "www/all.html" is copied to "probed-all.html" in the directory
  // itself, so the page directory gains no file.
  const std::string probed = "probed-" + std::filesystem::path(pageName).filename().string();
  directory.Write(probed, page);
  const std::string profile = directory.PathOf("chromium-profile");
  // Clears what an interrupted run may have left, so that no stored state carries over into this
  // load.
  std::filesystem::remove_all(profile);
  std::filesystem::create_directory(profile);
  std::vector<std::string> arguments = {ChromiumPath(),
                                        "--headless",
                                        "--disable-gpu",
                                        "--disable-quic",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--user-data-dir=" + profile};
  // Chromium's sandbox refuses to start for root.
  if (::geteuid() == 0) arguments.push_back("--no-sandbox");
  // Prints the DOM as it stands after the page's scripts have run, which is how the elements added
  // by the probe get into the output.
  arguments.push_back("--dump-dom");
  arguments.push_back("file://" + directory.PathOf(probed));
  ToolResult result = RunTool(directory, arguments);
  // The copy and the profile can go now, because RunTool has already read the output into result.
  std::filesystem::remove(directory.PathOf(probed));
  std::filesystem::remove_all(profile);
  const std::string& dom = result.Output;
  return {.ExitCode = result.ExitCode,
          .Errors = result.Errors,
          .Text = ProbeText(dom, "probe-text"),
          .Scripts = ProbeText(dom, "probe-scripts"),
          .Links = ProbeText(dom, "probe-links"),
          .Counts = ProbeText(dom, "probe-counts"),
          .Areas = ProbeText(dom, "probe-areas"),
          .Rows = ProbeText(dom, "probe-rows"),
          .Filter = ProbeText(dom, "probe-filter")};
}

}  // namespace testing_support
