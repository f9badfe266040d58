#include "textfile/PathLookup.h"

#include <gtest/gtest.h>

#include "support/MemoryFileSystem.h"

namespace droptune {
namespace {

using testing::MemoryFileSystem;
using testing::Op;

TEST(PathLookupTest, WildcardsMatchAsOnDos) {
  struct Case {
    std::string pattern;
    std::string name;
    bool matches;
  } cases[] = {
      // clang-format off
      {"*.*", "DOOR.SYS", true},    {"*.*", "README", true},      {"DOOR.*", "DOOR.SYS", true},
      {"DOOR.*", "DOOR", true},     {"door.sys", "DOOR.SYS", true}, {"DOOR.SY?", "DOOR.SYS", true},
      {"DOOR.SY?", "DOOR.SY", false}, {"D*S", "DOOR.SYS", true},  {"*.CFG", "DOOR.SYS", false},
      {"DOOR.SYS", "DOOR.SYSX", false}, {"?", "", false},         {"a*a*a*a*a*b", std::string(60, 'a'), false},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " ~ " + c.name);
    EXPECT_EQ(PathLookup::matchesWildcard(c.pattern, c.name), c.matches);
  }
}

TEST(PathLookupTest, ResolvesEachComponentWhateverItsCase) {
  MemoryFileSystem files;
  files.addDirectory("Node1");
  files.addFile("Node1/DOOR.SYS", "");
  files.addFile("Node1/door.sys", "");
  files.addFile("Node1/Door.Sys", "");
  PathLookup lookup(files);
  EXPECT_EQ(lookup.resolve("node1/door.sys"), "Node1/door.sys");  // exact spelling wins
  EXPECT_EQ(lookup.resolve("NODE1/DOOR.sys"), "Node1/DOOR.SYS");  // first in byte order
  EXPECT_EQ(lookup.resolve("none/x"), "none/x");
}

TEST(PathLookupTest, FindsOnlyPlainFiles) {
  MemoryFileSystem files;
  files.addDirectory("node");
  files.addDirectory("node/SUB");
  files.addFile("node/DOOR.SYS", "");
  files.addLink("node/LINK.SYS", "DOOR.SYS");
  files.addLink("node/DANGLING", "missing");
  PathLookup lookup(files);
  EXPECT_TRUE(lookup.findPlainFile("node/door.sys"));
  EXPECT_TRUE(lookup.findPlainFile("NODE/DOOR.*"));
  EXPECT_TRUE(lookup.findPlainFile("node/link.sys"));
  EXPECT_TRUE(lookup.findPlainFile("node/"));
  EXPECT_FALSE(lookup.findPlainFile("node/sub"));
  EXPECT_FALSE(lookup.findPlainFile("node/dangling"));
  EXPECT_FALSE(lookup.findPlainFile("node/sub/"));
  EXPECT_FALSE(lookup.findPlainFile("missing/door.sys"));
  EXPECT_FALSE(lookup.findPlainFile("node/DOOR.SYS "));
}

// A name that exists as spelled is taken without listing its directory;
// any other keeps the case-folded search, also when the exact spelling
// names a directory or nothing plain.
TEST(PathLookupTest, ExactPlainFileIsFoundWithoutListingTheDirectory) {
  MemoryFileSystem files;
  files.addDirectory("node");
  files.addFile("node/door.sys", "");
  files.addDirectory("node/DOOR.SYS");
  files.addDirectory("other");
  files.addDirectory("other/DOOR.SYS");
  files.addFile("other/D*R.SYS", "");
  files.addLink("other/dangling", "missing");
  const struct {
    std::string pattern;
    bool found;
    bool listed;
  } cases[] = {
      // clang-format off
      {"node/door.sys", true, false},    // exact
      {"node/DOOR.SYS", true, true},     // a directory as spelled, a file folded
      {"node/Door.Sys", true, true},     // folded only
      {"other/DOOR.SYS", false, true},   // only a directory of that name
      {"other/D*R.SYS", true, false},    // a file named like a pattern matches itself
      {"other/dangling", false, true},
      {"other/", true, true},            // "*.*": the file above
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    const int listingsBefore = files.count(Op::kListDirectory);
    EXPECT_EQ(PathLookup(files).findPlainFile(c.pattern), c.found);
    EXPECT_EQ(files.count(Op::kListDirectory) > listingsBefore, c.listed);
  }
}

// A host that separates directories with "\\" too and searches by itself.
struct SearchingFileSystem : MemoryFileSystem {
  Search answer = Search::kFound;
  std::vector<std::string> asked;

  bool endsDirectory(char c) const override { return c == '/' || c == '\\' || c == ':'; }
  Search searchPlainFile(const std::string& pattern) override {
    asked.push_back(pattern);
    return answer;
  }
};

TEST(PathLookupTest, AHostWithItsOwnSearchAnswersTheExistenceCheck) {
  SearchingFileSystem files;
  PathLookup lookup(files);
  EXPECT_TRUE(lookup.findPlainFile("C:\\BBS\\door.sys"));
  EXPECT_TRUE(lookup.findPlainFile("C:\\BBS\\"));
  EXPECT_TRUE(lookup.findPlainFile("A:"));
  files.answer = FileSystem::Search::kNothing;
  files.addFile("DOOR.SYS", "");
  EXPECT_FALSE(lookup.findPlainFile("DOOR.SYS")) << "the listing is not asked";
  EXPECT_EQ(files.asked,
            (std::vector<std::string>{"C:\\BBS\\door.sys", "C:\\BBS\\*.*", "A:*.*", "DOOR.SYS"}));
}

}  // namespace
}  // namespace droptune
