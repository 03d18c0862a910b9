// The steps that a run and the check of a set-up share (run_steps.h).
#include "run/run_steps.h"

#include "lists/run_state.h"
#include "platform/console/console.h"
#include "platform/directories/directory_check.h"
#include "platform/files/protected_files.h"
#include "platform/files/record_file.h"
#include "platform/run_error.h"
#include "sort/sort_engine.h"

namespace roster {

void ShowLine(std::string_view text, platform::FailureSite site) {
  // The write leaves its outcome with the platform layer, and the CheckIo straight after it ties a
  // failure to the caller's site.
  platform::WriteScreenLine(text);
  platform::CheckIo(site);
}

// Both files are still open on return, so a caller pairs this with CloseHostFiles. Each platform
// call has its own CheckIo before the next one, so a failure is reported at the step that caused
// it.
std::int32_t OpenHostFiles(bool showRecordCount) {
  platform::OpenRecordFile(FileInfoFile, "fileinfo.dat", FileInfoRecordSize);
  platform::CheckIo(platform::OpenFileInfoSite);
  std::int32_t records = platform::RecordFileSize(FileInfoFile);
  platform::CheckIo(platform::FileInfoSizeSite);
  if (showRecordCount)
    ShowLine("# of Records: " + text::IntText(records), platform::RecordCountLineSite);
  if (records == 0) {
    platform::ReportOnStandardError(
        "warning: fileinfo.dat holds no record: every list will be empty");
    // The empty board is counted as well as reported, and the run goes on to read the
    // configuration.
    ++Options.Warnings;
  }
  platform::OpenRecordFile(BoardConfigFile, "configwc.bbs", BoardConfigSize);
  platform::CheckIo(platform::OpenBoardConfigSite);
  // The file was opened with BoardConfigSize as its record size, so this one read fills Board.
  platform::ReadRecord(BoardConfigFile, &Board);
  platform::CheckIo(platform::ReadBoardConfigSite);
  return records;
}

void CheckWorkFileName() {
  // A refusal comes back as an I/O result, which the CheckIo below turns into the end of the run.
  platform::RefuseProtectedName(sortengine::WorkFileName,
                                std::string("use the work file ") + sortengine::WorkFileName);
  platform::CheckIo(platform::WorkFileNameSite);
}

void CloseHostFiles() {
  platform::CloseRecordFile(FileInfoFile);
  platform::CheckIo(platform::CloseFileInfoSite);
  platform::CloseRecordFile(BoardConfigFile);
  platform::CheckIo(platform::CloseBoardConfigSite);
}

// Returns string literals, so the caller frees nothing. SortOk has no case and would give the
// default text.
const char* SortFailureReason(std::int16_t result) {
  switch (result) {
    case sortengine::SortNoRoom:
      return "not enough memory for the sort";
    case sortengine::SortBadItemSize:
      return "bad item size";
    case sortengine::SortTooManyItems:
      return "more than 32767 records";
    case sortengine::SortWriteFailed:
      return "could not write the work file SOWRK.$$$";
    case sortengine::SortReadFailed:
      return "could not read the work file SOWRK.$$$";
    case sortengine::SortCreateFailed:
      return "could not create the work file SOWRK.$$$";
    default:
      return "unknown sort result";
  }
}

// For SortBadItemSize the line reads "sort failed: bad item size; the lists were left as they
// were".
std::string SortFailureReport(std::int16_t result) {
  return std::string("sort failed: ") + SortFailureReason(result) +
         "; the lists were left as they were";
}

}  // namespace roster
