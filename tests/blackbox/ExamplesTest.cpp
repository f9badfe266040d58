// The built binary on the example node directories that ship with the
// project, and on real drop files written by other systems when a folder of
// them sits beside the source tree. Each run works on a copy, with no
// terminal, and is judged by its exit status and the bytes left on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Cp437.h"
#include "support/ProcessRunner.h"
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

void expectReportMatches(const ProcessResult& result, int status) {
  if (status == 0) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_EQ(result.err.rfind("Error " + std::to_string(status) + " at pgm-ctr: ", 0), 0u)
        << result.err;
  }
}

// --- The shipped examples -------------------------------------------------

fs::path examplesFolder() { return fs::path(DROPTUNE_SOURCE_DIR) / "examples"; }

std::vector<std::string> exampleNames() {
  std::vector<std::string> names;
  for (const fs::path& dir : sortedEntries(examplesFolder(), true)) {
    names.push_back(dir.filename().string());
  }
  return names;
}

struct ExampleNodeTest : ::testing::TestWithParam<std::string> {};

TEST_P(ExampleNodeTest, GivesItsExpectedResult) {
  const fs::path example = examplesFolder() / GetParam();
  ASSERT_TRUE(fs::exists(example / "DOOR.SYS.expected")) << "every example has its result";
  const std::string statusFile = readFileBytes((example / "STATUS.expected").string());
  const int status = statusFile.empty() ? 0 : std::stoi(statusFile);

  TempDirectory node;
  const std::vector<std::string> inputs = copyInputs(example, node);
  const ProcessResult result = runDroptune({node.path(), {}, -1, {}});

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

INSTANTIATE_TEST_SUITE_P(Examples, ExampleNodeTest, ::testing::ValuesIn(exampleNames()),
                         exampleTestName);

// --- Real drop files from other systems -------------------------------------

fs::path samplesFolder() {
  return fs::path(DROPTUNE_SOURCE_DIR) / ".." / "shared" / "samples" / "doorsys";
}

std::vector<std::string> splitAtCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// Every CR is followed by LF and every LF follows a CR; no Ctrl-Z.
bool hasOnlyCrLfEnds(const std::string& bytes) {
  if (bytes.find('\x1A') != std::string::npos) return false;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (bytes[k] == '\r' && (k + 1 == bytes.size() || bytes[k + 1] != '\n')) return false;
    if (bytes[k] == '\n' && (k == 0 || bytes[k - 1] != '\r')) return false;
  }
  return true;
}

struct Outcome {
  int status;
  std::string bytes;
};

// What a CR LF file must become, worked out from the layout alone: the first
// 22 lines kept, the first later line holding "/" as line 25, the lines after
// it in capitals, 52 lines in all. Without such a line the file stays as it is.
Outcome expectedForCrLf(const std::string& original) {
  const std::vector<std::string> lines = splitAtCrLf(original);
  const auto anchor =
      std::find_if(lines.begin() + std::min<std::size_t>(22, lines.size()), lines.end(),
                   [](const std::string& line) { return line.find('/') != std::string::npos; });
  if (anchor == lines.end()) return {62, original};
  std::vector<std::string> result(lines.begin(), lines.begin() + 22);
  result.insert(result.end(), {"", "0", *anchor});
  for (auto it = anchor + 1; it != lines.end() && result.size() < 52; ++it)
    result.push_back(toUpperCp437(*it));
  result.resize(52);
  std::string bytes;
  for (const std::string& line : result) bytes += line + "\r\n";
  return {0, bytes};
}

void checkSample(const fs::path& sample) {
  SCOPED_TRACE(sample.parent_path().filename().string() + "/" + sample.filename().string());
  const std::string original = readFileBytes(sample.string());
  const std::string name = sample.filename().string();
  TempDirectory node;
  node.write(name, original);
  node.write("DOORSYS.CFG", "");
  const ProcessResult result = runDroptune({node.path(), {name}, -1, {}});

  if (original.find('\r') == std::string::npos) {
    // Unix line ends: the whole file is one line, so there is no anchor line.
    EXPECT_EQ(result.exitStatus, 62);
    EXPECT_EQ(node.read(name), original);
  } else if (hasOnlyCrLfEnds(original)) {
    const Outcome expected = expectedForCrLf(original);
    EXPECT_EQ(result.exitStatus, expected.status);
    EXPECT_EQ(node.read(name), expected.bytes);
  } else {
    // Mixed line ends: at least the run must end in one of the two outcomes.
    const std::string after = node.read(name);
    EXPECT_TRUE((result.exitStatus == 0 && splitAtCrLf(after).size() == 52) ||
                (result.exitStatus == 62 && after == original))
        << "status " << result.exitStatus;
  }
  expectReportMatches(result, result.exitStatus);
}

TEST(RealDropFileTest, CrLfFilesAreRealignedAndUnixFilesLeftAlone) {
  if (!fs::is_directory(samplesFolder()))
    GTEST_SKIP() << "no folder of real drop files beside the source";
  std::vector<fs::path> samples;
  for (const fs::path& folder : sortedEntries(samplesFolder(), true)) {
    for (const fs::path& file : sortedEntries(folder, false)) samples.push_back(file);
  }
  ASSERT_FALSE(samples.empty()) << "the folder holds no drop files";
  for (const fs::path& sample : samples) checkSample(sample);
}

}  // namespace
}  // namespace droptune
