// The generator marks and the signs of roster's documents in the page directory.
#include "pages/page_mark.h"

#include <string_view>

#include "roster_version.h"

namespace roster {
namespace {

// The mark of a page, before the version.
constexpr std::string_view PageGeneratorStart = "<meta name=\"generator\" content=\"roster ";

// The end of the feed's generator element, which also the feeds without a version had
// ("<generator>roster</generator>").
constexpr std::string_view FeedGeneratorEnd = ">roster</generator>";

// The start of the style sheet of every page that roster wrote before its pages had a generator
// mark, the lists' pages and the entry page alike: its own colours, right after the head's
// <style>. It stands within the first two KB of each of them.
constexpr std::string_view EarlierPageStyle =
    "<style>\n:root{color-scheme:light dark;--bg:#fff;--fg:#1a1a1a;--muted:#595959;--rule:#";

// The start of a gzip copy's header comment, which zlib writes as it is, near the file's start.
constexpr std::string_view GzipCommentStart = "written by roster ";

constexpr std::string_view Signs[] = {PageGeneratorStart, FeedGeneratorEnd, EarlierPageStyle,
                                      GzipCommentStart};

constexpr platform::OwnerMark Mark = {
    .Signs = Signs,
    .Refusal =
        "it was not written by roster; move it away, or give the pages a directory of their own"};

}  // namespace

void AppendGeneratorMeta(std::string& out) {
  out.append(PageGeneratorStart);
  out.append(RosterVersion);
  out.append("\">\n");
}

void AppendFeedGenerator(std::string& out) {
  out.append("<generator version=\"");
  out.append(RosterVersion);
  out.append("\">roster</generator>\n");
}

std::string GzipComment() { return std::string(GzipCommentStart) + RosterVersion; }

const platform::OwnerMark& PageMark() { return Mark; }

}  // namespace roster
