// The built binary on the example node directories that ship with the
// project. Each run works on a copy, with no terminal, and is judged by its
// exit status and the bytes left on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ReportText.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

using namespace droptune::testing;
namespace fs = std::filesystem;

constexpr char kExpectedSuffix[] = ".expected";

std::vector<fs::path> sortedEntries(const fs::path& folder, bool directories) {
  std::vector<fs::path> entries;
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(folder, missing)) {
    if (directories ? entry.is_directory() : entry.is_regular_file())
      entries.push_back(entry.path());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

bool isExpectation(const fs::path& file) {
  const std::string name = file.filename().string();
  const std::string suffix = kExpectedSuffix;
  return name.size() > suffix.size() && name.ends_with(suffix);
}

// An example's drop file and rule file, copied into `node`; returns their names.
std::vector<std::string> copyInputs(const fs::path& example, const TempDirectory& node) {
  std::vector<std::string> names;
  for (const fs::path& file : sortedEntries(example, false)) {
    if (isExpectation(file)) continue;
    node.write(file.filename().string(), readFileBytes(file.string()));
    names.push_back(file.filename().string());
  }
  return names;
}

void expectReportMatches(const ChildResult& result, int status) {
  if (status == 0) {
    EXPECT_EQ(result.err, "");
    return;
  }
  const auto report = parseReport(result.err);
  ASSERT_TRUE(report) << result.err;
  EXPECT_EQ(report->number, status);
}

fs::path examplesFolder() { return fs::path(DROPTUNE_SOURCE_DIR) / "examples"; }

std::vector<std::string> exampleNames() {
  std::vector<std::string> names;
  for (const fs::path& dir : sortedEntries(examplesFolder(), true)) {
    names.push_back(dir.filename().string());
  }
  return names;
}

struct ExamplesTest : ::testing::TestWithParam<std::string> {};

TEST_P(ExamplesTest, GivesItsExpectedResult) {
  const fs::path example = examplesFolder() / GetParam();
  ASSERT_TRUE(fs::exists(example / "DOOR.SYS.expected")) << "every example has its result";
  const std::string statusFile = readFileBytes((example / "STATUS.expected").string());
  const int status = statusFile.empty() ? 0 : std::stoi(statusFile);

  TempDirectory node;
  const std::vector<std::string> inputs = copyInputs(example, node);
  const ChildResult result = runDroptune({node.path(), {}});

  EXPECT_EQ(result.exitStatus, status);
  expectReportMatches(result, status);
  EXPECT_EQ(node.read("DOOR.SYS"), readFileBytes((example / "DOOR.SYS.expected").string()));
  EXPECT_EQ(node.read("DOORSYS.CFG"), readFileBytes((example / "DOORSYS.CFG").string()))
      << "rules are only read";
  EXPECT_EQ(node.names(), inputs) << "nothing left behind";
}

std::string exampleTestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExamplesTest, ::testing::ValuesIn(exampleNames()),
                         exampleTestName);

}  // namespace
}  // namespace droptune
