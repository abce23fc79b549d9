// The data-aware grid under any sequence of the model's steps: the input's
// first byte chooses how the grid starts (the model test's configurations),
// the rest are the choices of its steps (tests/datagrid/grid_model.h: one
// byte a choice, two for ranges above 256). After each step the grid's
// rows, group rows, counts, totals and focus are compared with what the
// records give.
//
// Promises checked: every step the grid's model test takes agrees with
// the records after it, and no step raises.

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/gui/application/application.h"
#include "framework/gui/standard/dialogs.h"
#include "tests/datagrid/grid_model.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Steps of one input at most: the model test's runs take 110.
constexpr int MaxSteps = 400;

}  // namespace

// The font library keeps what it read of the system's fonts for the
// process, some of it unreachable: not this program's leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static TApplication* application = new TApplication(*argc, *argv);
  static TAnsweringDialogService answers;
  static TMessageDialogScope dialogs(answers);
  (void)application;
  // One short run first: the fonts and the styles are read once, here,
  // and not inside the first input's leak check.
  const std::uint8_t warmUp[] = {0, 50, 50};
  LLVMFuzzerTestOneInput(warmUp, sizeof warmUp);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  grid_model::TByteChoices choices(data, size);
  const std::vector<grid_model::TConfig> configs = grid_model::AllConfigs();
  const grid_model::TConfig config = configs[static_cast<std::size_t>(choices.Pick(0, static_cast<int>(configs.size()) - 1))];
  grid_model::GridModel model(config, choices);
  model.Start();
  std::string problems = model.Verify();
  const auto lastSteps = [&] { return grid_model::ConfigName(config) + "\n" + model.LogTail(40); };
  FUZZ_CHECK(problems.empty(), problems + lastSteps());
  for (int step = 1; step <= MaxSteps && !choices.Exhausted(); ++step) {
    try {
      model.Step(step);
    } catch (const std::exception& error) {
      FUZZ_CHECK(false, std::string("step raised: ") + error.what() + "\n" + lastSteps());
    }
    problems = model.Verify();
    FUZZ_CHECK(problems.empty(), problems + lastSteps());
  }
  return 0;
}
