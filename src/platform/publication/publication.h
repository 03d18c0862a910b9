// Publishing what a run makes, whole or not at all. When the whole run has succeeded,
// PublishOutputFiles renames every temporary file (temporary_files.h) over its final name (a
// name, not what it may lead to: a link called all.lst is replaced, never written through) and
// syncs the directories. A run that ends in any other way removes its temporary files
// (EndPublication), so every final name stays exactly as it was. Names in a directory may be
// retired: their marked files are removed at publication with the rest, all or none. What the
// publication did to the final names is kept for the run's report (WhatWasPublished,
// publication_report.h).
//
// Failures become the pending I/O result with what failed (io_result.h), like those of
// text_output.h.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/publication/owner_mark.h"

namespace platform {

// Retires names in the directory: when a regular file that holds the mark stands under the first
// name, it and whatever file or link stands under each other name go at publication, with the
// output files, all or none (PublishOutputFiles); when none does, nothing is retired. Names that
// the run publishes are never retired. A directory number that is not open fails with 103; what
// stands under the names is otherwise only looked at, so nothing else fails. Does nothing while
// a result is pending.
void RetireOutputNames(int directory, std::span<const std::string_view> names,
                       const OwnerMark& mark);

// For a check of the set-up: the names, as reports show them ("www/since.html"), that
// RetireOutputNames would retire in the directory of that path relative to the board directory
// (empty: the board directory). A directory that cannot be opened gives none and sets nothing.
// Does nothing while a result is pending.
std::vector<std::string> NamesToRetire(std::string_view directoryPath,
                                       std::span<const std::string_view> names,
                                       const OwnerMark& mark);

// For every output file created in this publication and not closed yet, in the order they were
// created: writes out its buffer and asks the system to start writing it to disk
// (StartWritingBack, text_output.h), so that the syncs of the closes that follow overlap instead of
// each waiting for a whole file. Meant to be called once, when everything has been written but
// the last lines, before the first close. Sets no result: a write-out that fails is reported by
// the next write-out or close of that file, as that one would report it; the hint's own failure
// is ignored. Every text file given to CreateOutputFile must still exist (open or closed). Does
// nothing while a result is pending.
void StartWritingBackOutputFiles();

// Publishes every output file of the run, in the order they were created: all of them, or, when
// a check, rename or sync fails, none (what was already replaced is put back where the file system
// can exchange two names, which every local Linux file system can), with the temporary files
// removed and the result set: a final name that can no longer be replaced as for CreateOutputFile
// (the same checks again before the first rename, a protected file under the name among them),
// a failed rename as a write of that name ("replace all.lst"; 161 when the temporary file is no
// longer the one the run wrote), a failed sync of a directory as a write. A put-back can fail too
// (a file system that has just turned read-only): a final name then keeps the new file, and its old
// file stays under the temporary name, where nothing removes it (WhatWasPublished names both).
// A stop that is pending (StopPending, console.h) once the final names are checked is left
// pending, and nothing is renamed: the temporary files are removed and no result is set, so that
// the caller's ActOnStop ends the run with every final name as it was. A stop that comes during
// the renames is not acted on here: they all go ahead. After the renames each retired name
// (RetireOutputNames) that still holds the file found there is moved aside under a temporary name
// ("remove www/since.html" when that fails, which puts everything back, the names moved aside
// among them); once the directories are synced, the files moved aside go. Once every file is
// published, the old files that an earlier run left under temporary names (see CreateOutputFile)
// are removed. Every output file must have been closed. Nothing is done while a result is pending.
void PublishOutputFiles();

// What the publication of the run did to the final names.
enum class PublicationOutcome {
  NothingReplaced,  // every final name is as it was: nothing was renamed, or all was put back
  Published,        // every output file is published
  Partly            // a failure part way, and some final names could not be put back
};

// An old file that a replacement pushed aside and that could not be put back under its name.
struct OldFileLeft {
  std::string Name;           // the final name it had, as reports show it ("pages/all.html")
  std::string TemporaryName;  // where it is now, as reports show it; empty when it is gone (a
                              // file system that cannot exchange two names replaced it for good)
  // The file of a retired name: with no file under its name, it is what a killed run leaves, and
  // the next run that creates a file in its directory removes it at once, also one that fails.
  bool Retired = false;
};

struct PublicationReport {
  PublicationOutcome Outcome = PublicationOutcome::NothingReplaced;
  // With Partly, each final name of the run, as reports show it, in the order of creation:
  std::vector<std::string> Replaced;  // holds the new file; the old one could not be put back
  std::vector<std::string> Made;      // holds the new file where no file stood, and it stays
  std::vector<std::string> Removed;   // a retired name whose file was moved aside and could not
                                      // be put back
  std::vector<std::string> Kept;      // as it was before the run (retired names too)
  std::vector<OldFileLeft> OldFiles;  // the old file of each name in Replaced, then in Removed
};

// Returns what PublishOutputFiles did in this run: NothingReplaced before it has renamed anything
// (and when it put everything back), Published once all is published, Partly with the names when
// some could not be put back. Forgotten by EndPublication. Cannot fail.
const PublicationReport& WhatWasPublished();

// Removes the temporary files of the run that were not published, closes the directories,
// releases the locks and forgets what WhatWasPublished tells. Called at the end of every run, good
// or not; acts also while a result is pending, and sets no result: each temporary file that could
// not be removed, here or earlier in the publication (a failed one, a done one, the leftovers of a
// killed run), is then named on standard error, one line each ("cannot remove the temporary file
// www/.roster-tmp.all.html.Xq3z9A: Operation not permitted").
void EndPublication();

}  // namespace platform
