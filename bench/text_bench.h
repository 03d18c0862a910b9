// The benchmarks of the board's text on the pages: code page 437 decoded and escaped for HTML.
#pragma once

namespace bench {

void RegisterTextBenchmarks();

}  // namespace bench
