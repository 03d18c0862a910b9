// roster's mark on the documents it writes in the page directory (the lists' pages, the areas'
// pages, the entry page, the feed and their gzip copies), and the mark by which a run knows such a
// document for its own, so that it replaces or removes only those. The lists beside the pages carry
// no mark.
#pragma once

#include <string>

#include "platform/publication/owner_mark.h"

namespace roster {

// The generator element of an HTML page's head, with the program's version and a line end:
// <meta name="generator" content="roster 1.2.0">
void AppendGeneratorMeta(std::string& out);

// The generator element of the Atom feed, with the program's version and a line end:
// <generator version="1.2.0">roster</generator>
void AppendFeedGenerator(std::string& out);

// The comment of a gzip copy's header (page_output.h), with the program's version:
// "written by roster 1.2.0"; the header keeps it as it is, so the copy carries the mark too.
std::string GzipComment();

// What a file in the page directory must hold near its start to be one that roster wrote, of
// any version: the generator mark of a page or of the feed, or, for the pages of versions that
// wrote no such mark, the start of their style sheet, which every one of them has. Never fails.
const platform::OwnerMark& PageMark();

}  // namespace roster
