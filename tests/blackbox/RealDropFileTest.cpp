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

// Well-formed UTF-8 by the table of lead bytes and the range each allows
// for the byte after it; such a line with a byte of 0x80 or more has its
// letters upper-cased as UTF-8.
bool isUtf8WithHighBytes(const std::string& line) {
  struct Lead {
    unsigned char first, last, secondLow, secondHigh;
    int more;  // further bytes of 0x80 to 0xBF
  };
  constexpr Lead kLeads[] = {{0xC2, 0xDF, 0x80, 0xBF, 0}, {0xE0, 0xE0, 0xA0, 0xBF, 1},
                             {0xE1, 0xEC, 0x80, 0xBF, 1}, {0xED, 0xED, 0x80, 0x9F, 1},
                             {0xEE, 0xEF, 0x80, 0xBF, 1}, {0xF0, 0xF0, 0x90, 0xBF, 2},
                             {0xF1, 0xF3, 0x80, 0xBF, 2}, {0xF4, 0xF4, 0x80, 0x8F, 2}};
  bool high = false;
  for (std::size_t k = 0; k < line.size();) {
    const auto at = [&](std::size_t i) {
      return i < line.size() ? static_cast<unsigned char>(line[i]) : 0;
    };
    if (at(k) < 0x80) {
      ++k;
      continue;
    }
    high = true;
    const Lead* lead = nullptr;
    for (const Lead& l : kLeads) {
      if (at(k) >= l.first && at(k) <= l.last) lead = &l;
    }
    if (lead == nullptr || at(k + 1) < lead->secondLow || at(k + 1) > lead->secondHigh)
      return false;
    for (int m = 0; m < lead->more; ++m) {
      if (at(k + 2 + m) < 0x80 || at(k + 2 + m) > 0xBF) return false;
    }
    k += 2 + lead->more;
  }
  return high;
}

std::string upperCased(const std::string& line) {
  if (!isUtf8WithHighBytes(line)) return toUpperCp437(line);
  std::string text = line;
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const std::pair<const char*, const char*> letters[] = {
      {"ä", "Ä"}, {"ö", "Ö"}, {"ü", "Ü"}, {"é", "É"}, {"ñ", "Ñ"}, {"å", "Å"}, {"ç", "Ç"}};
  for (const auto& [lowerCase, upperCase] : letters) {
    for (std::size_t at = text.find(lowerCase); at != std::string::npos;
         at = text.find(lowerCase, at)) {
      text.replace(at, 2, upperCase);
    }
  }
  return text;
}

struct Outcome {
  int status;
  std::string bytes;
};

// What a drop file must become, from its layout alone: the first 22 lines
// kept; as line 25 the first of lines 23 to 27 that holds "/", else line 25
// itself; the lines after it in capitals (as UTF-8 in a UTF-8 line); 52
// lines in the file's own line ends. A file that ends before line 25 without
// such a date stays as it is.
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
    result.push_back(upperCased(lines[k]));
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

TEST(RealDropFileTest, NeedsSharedSamplesEachRewrittenInItsLineEndsWithItsFieldsInPlace) {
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
namespace droptune {
namespace {

// Lines of the written file, split at CR LF.
std::vector<std::string> writtenLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A door kit's write-back (CR LF lines mixed with bare LF ones) and a UTF-8
// file of 51 lines, each as its writer wrote it.
TEST(RealDropFileTest, NeedsSharedSamplesWriteBackAndUtf8) {
  const fs::path writeBack = samplesFolder() / "opendoors-writeback" / "DOOR.SYS";
  const fs::path utf8 = samplesFolder() / "icyboard-utf8" / "DOOR.SYS";
  if (!fs::is_regular_file(writeBack) || !fs::is_regular_file(utf8))
    GTEST_SKIP() << "no write-back or UTF-8 sample beside the source";
  struct Case {
    fs::path file;
    std::vector<std::pair<int, std::string>> lines;
  } cases[] = {
      {writeBack, {{10, "KELLY FONTAINE"}, {25, "01/01/99"}, {35, "WARD CHRISTENSEN"}, {52, "0"}}},
      {utf8,
       {{9, "Kelly Fontaine"},
        {25, "01/01/99"},
        {50,
         "LIKES G\xC3\x96"
         "DEL PUZZLES"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.parent_path().filename().string());
    TempDirectory node;
    node.write("DOOR.SYS", readFileBytes(c.file.string()));
    node.write("DOORSYS.CFG", "");
    const ChildResult result = runDroptune({node.path(), {"DOOR.SYS"}});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::string> lines = writtenLines(node.read("DOOR.SYS"));
    ASSERT_EQ(lines.size(), 52u);
    for (const auto& [number, text] : c.lines) EXPECT_EQ(lines[number - 1], text) << number;
  }
}

}  // namespace
}  // namespace droptune
