// The built binary on real drop files written by other systems, when a
// folder of them sits beside the source tree. Each run works on a copy, with
// no terminal, and is judged by its exit status and the bytes left on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Cp437.h"
#include "support/ChildProcess.h"
#include "support/ReportText.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

using namespace droptune::testing;
namespace fs = std::filesystem;

std::vector<fs::path> sortedEntries(const fs::path& folder, bool directories) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (directories ? entry.is_directory() : entry.is_regular_file())
      entries.push_back(entry.path());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

fs::path samplesFolder() {
  return fs::path(DROPTUNE_SOURCE_DIR) / ".." / "shared" / "samples" / "doorsys";
}

struct TextLines {
  std::vector<std::string> lines;
  bool unix;
};

// A file's lines, worked out on their own: up to the first Ctrl-Z; CR LF, a
// lone CR and a lone LF each end a line. The file is Unix when it holds an
// LF and no CR.
TextLines splitText(const std::string& bytes) {
  const std::string text = bytes.substr(0, bytes.find('\x1A'));
  const bool unix = text.find('\r') == std::string::npos && text.find('\n') != std::string::npos;
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return {lines, unix};
}

struct Outcome {
  int status;
  std::string bytes;
};

// What a drop file must become, from its layout alone: the first 22 lines
// kept; as line 25 the first of lines 23 to 27 that holds "/", else line 25
// itself; the lines after it in capitals; 52 lines in the file's own line
// ends. A file that ends before line 25 without such a date stays as it is.
Outcome expectedFor(const std::string& original) {
  const TextLines text = splitText(original);
  const std::vector<std::string>& lines = text.lines;
  std::size_t anchor = 0;  // index of the anchor line
  for (std::size_t k = 22; k < 27 && k < lines.size() && anchor == 0; ++k) {
    if (lines[k].find('/') != std::string::npos) anchor = k;
  }
  if (anchor == 0) {
    if (lines.size() < 25) return {62, original};
    anchor = 24;
  }
  std::vector<std::string> result(lines.begin(), lines.begin() + 22);
  result.insert(result.end(), {"", "0", lines[anchor]});
  for (std::size_t k = anchor + 1; k < lines.size() && result.size() < 52; ++k)
    result.push_back(toUpperCp437(lines[k]));
  result.resize(52);
  std::string bytes;
  for (const std::string& line : result) bytes += line + (text.unix ? "\n" : "\r\n");
  return {0, bytes};
}

void checkSample(const fs::path& sample) {
  SCOPED_TRACE(sample.parent_path().filename().string() + "/" + sample.filename().string());
  const std::string original = readFileBytes(sample.string());
  const std::string name = sample.filename().string();
  TempDirectory node;
  node.write(name, original);
  node.write("DOORSYS.CFG", "");
  const ChildResult result = runDroptune({node.path(), {name}});
  const Outcome expected = expectedFor(original);
  EXPECT_EQ(result.exitStatus, expected.status);
  EXPECT_EQ(node.read(name), expected.bytes);
  if (result.exitStatus != 0) {
    const auto report = parseReport(result.err);
    ASSERT_TRUE(report) << result.err;
    EXPECT_EQ(report->number, result.exitStatus);
  }
}

TEST(RealDropFileTest, EachIsRewrittenInItsOwnLineEndsWithItsFieldsInPlace) {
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
