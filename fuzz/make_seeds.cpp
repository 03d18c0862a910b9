// roster-fuzz-seeds: writes the fuzz target's seed corpus into a directory: small real boards made
// with the sample-board tool (the bundled sample board and generated ones), with option files,
// parameters, small memory budgets that make the sort spill, damaged host files and armed faults.
// Usage: roster-fuzz-seeds SAMPLE-BOARD-TABLE DIR
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz_input.h"
#include "sample_board/board_generator.h"
#include "sample_board/board_table.h"

namespace {

// The day the fuzz target's calendar is fixed to.
const sample_board::CalendarDay FuzzToday = {2026, 1, 20};

// Binary mode keeps the bytes as stored. An empty file gives an empty string; one that can't be
// opened throws, which main turns into exit code 1.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Fills in only the two host files. Because main assigns the result over its one run variable,
// options, parameters, budget and fault of the previous seed are dropped with it.
fuzzinput::FuzzRun RunOf(const sample_board::BoardTable& table) {
  fuzzinput::FuzzRun run;
  run.FileInfo = sample_board::FileInfoBytes(table);
  run.BoardConfig = sample_board::ConfigBytes(table);
  return run;
}

// Leaves Signal alone, so a caller that asks for FaultEffect::Stop sets it afterwards on the run.
platform::Fault FaultOn(platform::FaultOperation operation, const char* file, int occurrence,
                        platform::FaultEffect effect, int error) {
  platform::Fault fault;
  fault.Operation = operation;
  fault.FileName = file;
  fault.Occurrence = occurrence;
  fault.Effect = effect;
  fault.Error = error;
  return fault;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: roster-fuzz-seeds SAMPLE-BOARD-TABLE DIR\n";
    return 2;
  }
  try {
    const std::string directory = argv[2];
    int written = 0;
    // The directory has to exist already, since opening the stream creates only the file. A seed
    // of the same name is replaced, and the first failure ends the whole tool through the
    // exception.
    auto write = [&](const std::string& name, const fuzzinput::FuzzRun& run) {
      std::ofstream out(directory + "/" + name, std::ios::binary | std::ios::trunc);
      std::string bytes = fuzzinput::EncodeFuzzInput(run);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out) throw std::runtime_error("cannot write " + name);
      ++written;
    };
    using platform::FaultEffect;
    using platform::FaultOperation;

    sample_board::BoardTable sample =
        sample_board::ParseBoardTable(ReadWholeFile(argv[1]), FuzzToday);
    fuzzinput::FuzzRun run = RunOf(sample);
    run.OptionFile = "/H:The Dragon's Lair BBS\r\n/P:Call (555) 010-4477\r\n/X:M\r\n";
    run.Parameters = {"/N:06/15/1988", "/L:3"};
    write("sample-options", run);

    run = RunOf(sample);
    // A budget of 0 would make the target fall back to its default.
    run.Budget = 3092;  // the table's smallest
    write("sample-spill-smallest", run);

    run = RunOf(sample_board::GenerateBoard(300, 1, FuzzToday));
    run.Budget = 20000;
    // Lower-case letters, one line ended by LF alone and the other by CR alone.
    run.OptionFile = "/l:3\n/x:AB\r";
    write("generated-300-spill", run);

    run = RunOf(sample_board::GenerateBoard(60, 2, FuzzToday));
    run.UpperCase = true;
    // The target then puts a SOWRK.$$$ in place before the run, and no longer demands that it be
    // gone after a successful one.
    run.StaleWork = true;
    run.Budget = 6000;
    run.Parameters = {"/N:12/01/25", "/H:Uploads since December"};
    write("generated-60-stale-work-file", run);

    sample_board::BoardTable damaged = sample_board::GenerateBoard(3, 3, FuzzToday);
    // The sizes must be changed before RunOf, which turns the table into bytes.
    damaged.ExtraBytes = 100;
    damaged.ConfigSize = 6000;
    damaged.FillByte = 0x41;
    run = RunOf(damaged);
    write("partial-last-record", run);

    damaged = sample_board::GenerateBoard(2, 4, FuzzToday);
    damaged.ConfigSize = 5318;
    write("short-config", RunOf(damaged));

    run = RunOf(sample_board::DamagedBoard());
    run.Parameters = {"/N:", "/L:3"};
    write("damaged-records", run);
    // The parameters stay from the seed before; only the budget differs.
    run.Budget = 3092;
    write("damaged-records-spill", run);

    run = RunOf(sample_board::BoardTable{});
    // The hex escape ends at the slash, so the byte is 0x1A, the DOS end-of-file mark, with more
    // option text behind it.
    run.OptionFile = "/H:Help/?\x1a/P:after the end";
    write("empty-board-usage", run);

    run = RunOf(sample_board::GenerateBoard(40, 5, FuzzToday));
    run.Fault = FaultOn(FaultOperation::Write, "all.lst", 1, FaultEffect::Failure, ENOSPC);
    write("fault-full-disk", run);

    run = RunOf(sample_board::GenerateBoard(120, 6, FuzzToday));
    // The fault sits on the work file, which the sort needs only when it spills, hence the small
    // budget.
    run.Budget = 6000;
    run.Fault = FaultOn(FaultOperation::Read, "SOWRK.$$$", 3, FaultEffect::NothingMoved, 0);
    write("fault-work-file-read", run);

    run = RunOf(sample_board::GenerateBoard(10, 7, FuzzToday));
    run.Fault = FaultOn(FaultOperation::Open, "configwc.bbs", 1, FaultEffect::Failure, ENXIO);
    write("fault-device", run);

    run = RunOf(sample_board::GenerateBoard(40, 8, FuzzToday));
    run.Parameters = {"/N:01/01/90"};
    // After a failure here the target goes by the last line of standard error: if it says the
    // lists were published they must be finished, otherwise the earlier ones must be unchanged.
    run.Fault = FaultOn(FaultOperation::Rename, "monthly.lst", 1, FaultEffect::Failure, EIO);
    write("fault-publication", run);

    run = RunOf(sample_board::GenerateBoard(200, 9, FuzzToday));
    run.Budget = 6000;
    run.Fault = FaultOn(FaultOperation::Read, "SOWRK.$$$", 2, FaultEffect::Stop, 0);
    // SIGTERM is 15, so the target knows this stop by exit code 128 + 15 = 143 and expects the
    // interruption on standard error.
    run.Fault->Signal = SIGTERM;
    write("stop-in-the-sort", run);

    run = RunOf(sample_board::GenerateBoard(40, 10, FuzzToday));
    run.Parameters = {"/N:01/01/90"};
    run.Fault = FaultOn(FaultOperation::Rename, "monthly.lst", 1, FaultEffect::Stop, 0);
    run.Fault->Signal = SIGTERM;
    write("stop-in-the-publication", run);

    run = RunOf(sample);
    // These high bytes are not valid UTF-8, so a page that copied them raw would fail the target's
    // character check. The value "pages" holds no slash or "..", so the target leaves /W: as it
    // is.
    run.OptionFile = "/H:Caf\x82 \xc9\xcd\xbb\r\n/W:pages\r\n";
    run.Parameters = {"/N:-400", "/L:3"};
    write("sample-pages", run);

    // Texts that XML leaves out and escape sequences, in the options of a run with pages and of
    // a check.
    run = RunOf(sample);
    // EF BF BE is U+FFFE, one past the U+FFFD where the target's allowed range ends; the ESC
    // sequences would clear a terminal and set its title.
    run.OptionFile =
        "/H:Board\xef\xbf\xbe\r\n/P:Caf\xc3\xa9\x1b[2J\r\n\x1b]0;title\x07\r\n/W:pages\r\n";
    run.Parameters = {"/N:\xef\xbf\xbfxx"};
    write("sample-pages-control-characters", run);
    // The option file with its escapes is kept; --check makes the target look for control bytes on
    // the screen as well as on standard error.
    run.Parameters = {"--check", "/H:\x1b[31mred"};
    write("check-control-characters", run);

    std::cout << "roster-fuzz-seeds: wrote " << written << " seeds to " << directory << "\n";
    return 0;
  } catch (const std::exception& error) {
    // Seeds written before the failure stay in the directory.
    std::cerr << "roster-fuzz-seeds: " << error.what() << "\n";
    return 1;
  }
}
