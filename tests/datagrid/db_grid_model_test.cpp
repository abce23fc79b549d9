// The randomized model test of the data-aware grid: seeded runs of the
// model's steps (tests/datagrid/grid_model.h) under every way the grid
// starts loading records, each step followed by a comparison of the
// grid's rows, group rows, counts, totals and focus with the records.
//
// The seeds of CI are fixed; TULVO_GRID_MODEL_SEEDS (a comma-separated
// list) adds seeds, and TULVO_GRID_MODEL_RANDOM=n adds n seeds drawn from
// the clock. A failure names its seed, its configuration and its step.
// TULVO_GRID_MODEL_CORPUS=folder writes each run's choices there as an
// input of the fuzz target, which replays it step by step.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/datagrid/grid_model.h"

namespace grid_model {

void PrintTo(const TConfig& c, std::ostream* out) { *out << ConfigName(c); }

}  // namespace grid_model

namespace {

using grid_model::GridModel;
using grid_model::TConfig;

std::vector<std::uint32_t> Seeds() {
  std::vector<std::uint32_t> seeds = {1, 2};
  if (const char* list = std::getenv("TULVO_GRID_MODEL_SEEDS")) {
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
      if (!item.empty()) seeds.push_back(static_cast<std::uint32_t>(std::stoul(item)));
  }
  if (const char* random = std::getenv("TULVO_GRID_MODEL_RANDOM")) {
    const auto base = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int i = 0; i < std::atoi(random); ++i) seeds.push_back(base + static_cast<std::uint32_t>(i) * 7919U);
  }
  return seeds;
}

constexpr int StepsPerRun = 150;

class GridModelTest : public ::testing::TestWithParam<TConfig> {};

TEST_P(GridModelTest, RowsGroupsAndTotalsFollowTheRecords) {
  const std::vector<TConfig> configs = grid_model::AllConfigs();
  const char* corpus = std::getenv("TULVO_GRID_MODEL_CORPUS");
  for (const std::uint32_t seed : Seeds()) {
    // The fuzz target reads its configuration from the first byte.
    std::string record;
    for (std::size_t i = 0; i < configs.size(); ++i)
      if (grid_model::ConfigName(configs[i]) == grid_model::ConfigName(GetParam()))
        record.push_back(static_cast<char>(i));
    grid_model::TSeededChoices choices(seed, corpus != nullptr ? &record : nullptr);
    GridModel model(GetParam(), choices);
    model.Start();
    std::string problems = model.Verify();
    for (int step = 1; step <= StepsPerRun && problems.empty(); ++step) {
      try {
        model.Step(step);
      } catch (const std::exception& error) {
        problems = std::string("step raised: ") + error.what() + "\n";
      }
      if (problems.empty()) problems = model.Verify();
      if (!problems.empty()) {
        const std::string log = model.LogTail(12);
        ADD_FAILURE() << grid_model::ConfigName(GetParam()) << " seed " << seed << " step " << step << ":\n"
                      << problems << "last steps:\n"
                      << log;
      }
    }
    if (corpus != nullptr) {
      std::ofstream(std::string(corpus) + "/" + grid_model::ConfigName(GetParam()) + "-" + std::to_string(seed),
                    std::ios::binary)
          << record;
    }
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Loading, GridModelTest, ::testing::ValuesIn(grid_model::AllConfigs()),
                         [](const auto& info) { return grid_model::ConfigName(info.param); });

}  // namespace
