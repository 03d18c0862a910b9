// The lines on standard error that tell the operator, at the end of a run that did not complete,
// what became of the lists and pages (publication.h): which final names were left as they were and
// which not, and where each old file is that could not be put back, with the command that puts it
// back.
#pragma once

namespace platform {

// Writes the report of the run's publication (WhatWasPublished) on standard error, after the
// run's own line: with the signal that stopped the run (not 0), "interrupted by SIGINT; " and what
// became of the lists; else what became of them only when some final name is not as it was. Then,
// for each old file that could not be put back, one line that says where it is and how to put it
// back ("the old all.lst is .roster-tmp.all.lst.Xq3z9A; to put it back, run in the board
// directory: mv ..."), or that it is gone. A failure to write is ignored, as for
// ReportOnStandardError (console.h).
void ReportWhatBecameOfTheLists(int signal);

}  // namespace platform
