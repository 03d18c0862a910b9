// Temporary board directories, runs of the program, expected list texts and the check of a failed
// sort for the tests.
#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "board/board_table.h"
#include "lister/driver.h"
#include "platform/console.h"

namespace testing_support {

BoardDirectory::BoardDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "roster-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

BoardDirectory::~BoardDirectory() {
  std::error_code ignored;
  // Give back write permission first, in case a test made something read-only.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void BoardDirectory::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string BoardDirectory::Read(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool BoardDirectory::Exists(const std::string& name) const {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(PathOf(name), ignored));
}

void BoardDirectory::WriteBoard(const std::vector<lister::FileInfoRecord>& records,
                                const lister::BoardConfig& config) const {
  Write("fileinfo.dat", RecordBytes(records));
  Write("configwc.bbs", ConfigBytes(config));
}

WorkingDirectory::WorkingDirectory() : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(board_.Path());
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

RunResult RunBinary(const BoardDirectory& board, const std::vector<std::string>& parameters,
                    const Confinement& confinement) {
  std::string outputPath = board.Path() + ".out";
  std::string gone = board.PathOf("gone");
  pid_t child = ::fork();
  if (child == 0) {
    if (confinement.RemoveDirectory) {
      if (::mkdir(gone.c_str(), 0755) != 0 || ::chdir(gone.c_str()) != 0 ||
          ::rmdir(gone.c_str()) != 0)
        ::_exit(120);
    } else if (::chdir(board.Path().c_str()) != 0) {
      ::_exit(120);
    }
    int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) ::_exit(121);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    if (::fcntl(STDERR_FILENO, F_GETFD) < 0) ::dup2(in, STDERR_FILENO);
    for (int descriptor = 3; descriptor < 1024; ++descriptor) ::close(descriptor);
    if (confinement.OpenFileLimit > 0) {
      rlimit limit{};
      ::getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(confinement.OpenFileLimit);
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(123);
    }
    ::alarm(confinement.TimeLimit);
    std::vector<std::string> arguments = parameters;
    std::string binary = ROSTER_BINARY;
    std::vector<char*> argv = {binary.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(122);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  RunResult result;
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream output(outputPath, std::ios::binary);
  std::ostringstream text;
  text << output.rdbuf();
  result.Screen = text.str();
  std::filesystem::remove(outputPath);
  return result;
}

RunResult RunInProcess(const BoardDirectory& directory,
                       const std::vector<std::string>& parameters) {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(directory.Path());
  platform::StartConsoleCaptured(platform::ConsoleMode::PlainLines);
  RunResult result;
  result.ExitCode = lister::RunRoster(parameters);
  result.Screen = platform::ConsoleCapture();
  std::filesystem::current_path(previous);
  return result;
}

std::string RecordBytes(const std::vector<lister::FileInfoRecord>& records) {
  std::string bytes(records.size() * sizeof(lister::FileInfoRecord), '\0');
  if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

std::string ConfigBytes(const lister::BoardConfig& config) {
  std::string bytes(sizeof config, '\0');
  std::memcpy(bytes.data(), &config, sizeof config);
  return bytes;
}

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string PlainLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string MaskProcessingTime(const std::string& screen) {
  const std::string label = "Processing time: ";
  const std::size_t timeLength = 11;  // HH:MM:SS.hh
  std::string masked = screen;
  std::size_t at = masked.find(label);
  if (at != std::string::npos && at + label.size() + timeLength <= masked.size())
    masked.replace(at + label.size(), timeLength, "<time>");
  return masked;
}

std::string ListHeading(const std::string& heading, const std::string& phoneMessage) {
  auto centred = [](const std::string& text) {
    int spaces = std::max(1, (80 - static_cast<int>(text.size())) / 2);
    return std::string(static_cast<std::size_t>(spaces), ' ') + text;
  };
  return CrLfLines({" ", centred(heading), " ", centred(phoneMessage), " ",
                    "              Files with **** under DESC are password protected.",
                    "                    =======================================", " "});
}

std::string ListClosing() {
  return CrLfLines({" ", "                    ======================================="});
}

lister::FileInfoRecord WorkedExampleRecord() {
  return board::MakeRecord({.Area = "C",
                            .FileName = "LISTER.ZIP",
                            .UploadDate = "03/12/89",
                            .Size = 45056,
                            .Downloads = 7,
                            .LastDownload = "03/18/89",
                            .Description1 = "Sorted file lister",
                            .Description2 = "Needs 256K, runs on any PC",
                            .UploadedBy = "Test Caller"});
}

void ExpectSortFailure(const BoardDirectory& directory, const RunResult& run,
                       const std::string& reason) {
  EXPECT_EQ(run.ExitCode, 99) << run.Screen;
  EXPECT_NE(run.Screen.find("\nSort failed: " + reason + "\n"), std::string::npos) << run.Screen;
  EXPECT_EQ(run.Screen.find("Runtime error"), std::string::npos);
  EXPECT_EQ(run.Screen.find("Finished!"), std::string::npos);
  for (const char* list : {"monthly.lst", "all.lst"}) {
    std::string text = directory.Read(list);
    EXPECT_FALSE(text.empty()) << list;
    // The heading's rule line lies in the first 200 bytes in these runs; one after them would be
    // the closing block's.
    EXPECT_EQ(text.find("=======================================\r\n", 200), std::string::npos)
        << list;
  }
}

}  // namespace testing_support
