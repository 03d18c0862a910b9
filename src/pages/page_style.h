// The style that every page of a run shares (the lists' pages and the entry page): the colours of
// both schemes, each text at least 4.5:1 on its background, black on white on paper, and the
// rules of the body, the headings, the links and the counts. Each page adds its own rules after it
// (its width among them, so each says in its own print rules that paper has none).
#pragma once

#include <string_view>

namespace roster {

inline constexpr std::string_view SharedStyle =
    R"css(:root{color-scheme:light dark;--bg:#fff;--fg:#1a1a1a;--muted:#595959;--rule:#c4c4c4;--band:#f0f0f0;--link:#0645ad}
@media (prefers-color-scheme:dark){:root{--bg:#141414;--fg:#e8e8e8;--muted:#a6a6a6;--rule:#474747;--band:#242424;--link:#8ab4f8}}
body{margin:0 auto;padding:1rem;background:var(--bg);color:var(--fg);font:1rem/1.45 system-ui,sans-serif}
h1{font-size:1.6rem;margin:0 0 .3rem}
h2{font-size:1.25rem;margin:1.5rem 0 .4rem}
header p{margin:.2rem 0}
a{color:var(--link)}
.count,.run{color:var(--muted)}
.count{white-space:nowrap}
@media print{:root{--bg:#fff;--fg:#000;--muted:#333;--rule:#999;--band:#eee;--link:#000}body{padding:0}}
)css";

}  // namespace roster
