// The layout of one fuzz input, shared by the fuzz target and the seed maker: a four-byte header
// of run settings (memory budget, letter case of the host files, a stale work file, one armed
// fault), then up to four parts separated by PartSeparator: the bytes of fileinfo.dat, of
// configwc.bbs, of ROSTER.CFG, and the command-line parameters separated by NUL bytes.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/faults.h"

namespace fuzzinput {

// Four record-separator characters: absent from boards made by the sample-board tool.
constexpr std::string_view PartSeparator = "\x1e\x1e\x1e\x1e";
constexpr std::size_t HeaderSize = 4;
// Bounds that keep one run short whatever the input holds.
constexpr std::size_t MaxInputSize = 256 * 1024;
constexpr std::size_t MaxParameters = 16;
constexpr std::size_t MaxParameterLength = 300;

// Header byte 0, bits 0 to 2: the memory budget of the sort. Small budgets make it spill its
// 16-byte keys to the work file once a board has more records than they hold (2416 bytes is the
// least that sorts at all).
constexpr std::int32_t Budgets[8] = {0, 0, 0, 0, 3092, 6000, 20000, 120000};  // 0: the default
constexpr std::uint8_t UpperCaseHostFiles = 0x08;                             // header byte 0
constexpr std::uint8_t StaleWorkFile = 0x10;                                  // header byte 0

// Header byte 1, bits 0 to 3: the operation of the armed fault (from NoFault on: none); bits 4 to
// 6 the file.
constexpr std::uint8_t NoFault = 9;
constexpr const char* FaultFiles[8] = {"",           "fileinfo.dat", "configwc.bbs",
                                       "ROSTER.CFG", "monthly.lst",  "all.lst",
                                       "since.lst",  "SOWRK.$$$"};
// Header byte 2, bits 0 to 3: the occurrence less one; bits 4 and 5: the effect (1: NothingMoved,
// 2: Stop, 0 and 3: Failure); bit 6: repeat. Header byte 3: the errno of a Failure, from this
// table, which reaches every failure number of the errno table in io_result.cpp (EINVAL stands
// for any other errno); for a Stop, the signal from StopSignals.
constexpr int FaultErrors[12] = {ENOENT, ENOTDIR, EMFILE, EACCES, ENOSPC,    EBADF,
                                 EROFS,  ENXIO,   EIO,    EPIPE,  EHWPOISON, EINVAL};
constexpr int StopSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::uint8_t RepeatFault = 0x40;

struct FuzzRun {
  std::int32_t Budget = 0;  // 0: the default budget
  bool UpperCase = false;
  bool StaleWork = false;
  std::optional<platform::Fault> Fault;
  std::string FileInfo;                    // always written
  std::optional<std::string> BoardConfig;  // missing when the input has no first separator
  // Missing when the input has fewer than two separators (parameters without an option file
  // are encoded with an empty one).
  std::optional<std::string> OptionFile;
  std::vector<std::string> Parameters;
};

inline FuzzRun DecodeFuzzInput(std::string_view input) {
  FuzzRun run;
  std::uint8_t header[HeaderSize] = {0, NoFault, 0, 0};
  for (std::size_t i = 0; i < HeaderSize && i < input.size(); ++i)
    header[i] = static_cast<std::uint8_t>(input[i]);
  input.remove_prefix(input.size() < HeaderSize ? input.size() : HeaderSize);

  run.Budget = Budgets[header[0] & 7];
  run.UpperCase = (header[0] & UpperCaseHostFiles) != 0;
  run.StaleWork = (header[0] & StaleWorkFile) != 0;
  int operation = header[1] & 15;
  if (operation < NoFault) {
    platform::Fault fault;
    fault.Operation = static_cast<platform::FaultOperation>(operation);
    fault.FileName = FaultFiles[(header[1] >> 4) & 7];
    fault.Occurrence = 1 + (header[2] & 15);
    int effect = (header[2] >> 4) & 3;
    fault.Effect = effect == 1   ? platform::FaultEffect::NothingMoved
                   : effect == 2 ? platform::FaultEffect::Stop
                                 : platform::FaultEffect::Failure;
    fault.Repeat = (header[2] & RepeatFault) != 0;
    fault.Error = FaultErrors[header[3] % 12];
    fault.Signal = StopSignals[header[3] % 4];
    run.Fault = fault;
  }

  std::vector<std::string_view> parts;
  while (parts.size() < 3) {
    std::size_t at = input.find(PartSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + PartSeparator.size());
  }
  parts.push_back(input);
  run.FileInfo = std::string(parts[0]);
  if (parts.size() > 1) run.BoardConfig = std::string(parts[1]);
  if (parts.size() > 2) run.OptionFile = std::string(parts[2]);
  if (parts.size() > 3) {
    std::string_view rest = parts[3];
    while (!rest.empty() && run.Parameters.size() < MaxParameters) {
      std::size_t end = rest.find('\0');
      std::string_view parameter = rest.substr(0, end);
      run.Parameters.emplace_back(parameter.substr(0, MaxParameterLength));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  return run;
}

// The input that DecodeFuzzInput reads back as this run (fault and budget included).
inline std::string EncodeFuzzInput(const FuzzRun& run) {
  std::uint8_t header[HeaderSize] = {0, NoFault, 0, 0};
  for (std::uint8_t i = 0; i < 8; ++i)
    if (Budgets[i] == run.Budget && (run.Budget != 0 || i == 0)) header[0] = i;
  if (run.UpperCase) header[0] |= UpperCaseHostFiles;
  if (run.StaleWork) header[0] |= StaleWorkFile;
  if (run.Fault) {
    const platform::Fault& fault = *run.Fault;
    std::uint8_t file = 0;
    for (std::uint8_t i = 0; i < 8; ++i)
      if (fault.FileName == FaultFiles[i]) file = i;
    header[1] = static_cast<std::uint8_t>(static_cast<int>(fault.Operation) | (file << 4));
    int effect = fault.Effect == platform::FaultEffect::NothingMoved ? 1
                 : fault.Effect == platform::FaultEffect::Stop       ? 2
                                                                     : 0;
    header[2] = static_cast<std::uint8_t>(((fault.Occurrence - 1) & 15) | (effect << 4) |
                                          (fault.Repeat ? RepeatFault : 0));
    for (std::uint8_t i = 0; i < 12; ++i)
      if (FaultErrors[i] == fault.Error) header[3] = i;
    if (fault.Effect == platform::FaultEffect::Stop)
      for (std::uint8_t i = 0; i < 4; ++i)
        if (StopSignals[i] == fault.Signal) header[3] = i;
  }
  std::string input(reinterpret_cast<const char*>(header), HeaderSize);
  input += run.FileInfo;
  if (!run.BoardConfig) return input;
  input += PartSeparator;
  input += *run.BoardConfig;
  if (!run.OptionFile && run.Parameters.empty()) return input;
  input += PartSeparator;
  input += run.OptionFile.value_or("");
  if (run.Parameters.empty()) return input;
  input += PartSeparator;
  for (std::size_t i = 0; i < run.Parameters.size(); ++i) {
    if (i > 0) input.push_back('\0');
    input += run.Parameters[i];
  }
  return input;
}

}  // namespace fuzzinput
