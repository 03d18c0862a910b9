// The sort benchmarks' cases and names, shared with the summary that lists them.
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
const char* BudgetName(std::int32_t budget);
// The name of the benchmark that times RunSort and std::sort on one case.
std::string SortName(int count, Order order, std::int32_t budget, Memory memory);

void RegisterSortBenchmarks();

}  // namespace bench
