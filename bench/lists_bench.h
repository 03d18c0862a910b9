// The list-text benchmarks.
#pragma once

namespace bench {

void RegisterListBenchmarks();

}  // namespace bench
