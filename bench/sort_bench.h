// The sort benchmarks' cases and names, shared with the summary that sets them side by side.
#pragma once

#include <cstdint>
#include <string>

#include "platform/memory.h"

namespace bench {

enum class Order { Random, Sorted };
enum class Memory { Fresh, Kept };

constexpr int SortCounts[] = {1000, 8000, 32767};
// The default budget, and the sizing table's 600,000-byte row, with which the work file is used.
constexpr std::int32_t SmallBudget = 600000;
constexpr std::int32_t SortBudgets[] = {platform::DefaultMemoryBudget, SmallBudget};

const char* OrderName(Order order);
const char* MemoryName(Memory memory);
std::string RunSortName(int count, Order order, std::int32_t budget, Memory memory);
std::string StdSortName(int count, Order order, Memory memory);

void RegisterSortBenchmarks();

}  // namespace bench
