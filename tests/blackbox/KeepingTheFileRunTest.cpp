// What a rewrite keeps of the drop file besides its content: owner, group,
// permissions and hard links, also when another user runs droptune.
#include <acl/libacl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>

#include "support/ChildProcess.h"
#include "support/DropFileText.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

using namespace droptune::testing;

TEST(KeepingTheFileRunTest, HardLinksAllSeeTheNewContent) {
  TempDirectory node;
  node.write("DOOR.SYS", joinLines(gapLines()));
  node.write("DOORSYS.CFG", "");
  ASSERT_EQ(::link(node.file("DOOR.SYS").c_str(), node.file("COPY.SYS").c_str()), 0);
  EXPECT_EQ(runDroptune({node.path(), {}}).exitStatus, 0);
  EXPECT_EQ(node.read("DOOR.SYS"), rewrittenWithoutRules(gapLines()));
  EXPECT_EQ(node.read("COPY.SYS"), rewrittenWithoutRules(gapLines()));
}

// The access control list in its short text form, "" when there is none.
std::string aclOf(const std::string& path) {
  acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (acl == nullptr) return "";
  char* text = ::acl_to_any_text(acl, nullptr, ',', 0);
  const std::string result = text == nullptr ? "" : text;
  ::acl_free(text);
  ::acl_free(acl);
  return result;
}

std::string attributeOf(const std::string& path, const char* name) {
  char value[256];
  const ssize_t length = ::getxattr(path.c_str(), name, value, sizeof value);
  return length < 0 ? "" : std::string(value, static_cast<std::size_t>(length));
}

// Mended: the new file had neither the access control list nor the extended
// attributes, and its group bits were the list's mask, so the owning group
// could write it.
TEST(KeepingTheFileRunTest, AccessControlListAndExtendedAttributesStay) {
  TempDirectory node;
  node.write("DOOR.SYS", joinLines(gapLines()));
  node.write("DOORSYS.CFG", "");
  const std::string drop = node.file("DOOR.SYS");
  acl_t acl = ::acl_from_text("u::rw-,u:nobody:rw-,g::r--,m::rw-,o::---");
  ASSERT_NE(acl, nullptr);
  const bool listed = ::acl_set_file(drop.c_str(), ACL_TYPE_ACCESS, acl) == 0;
  ::acl_free(acl);
  const bool attributed = ::setxattr(drop.c_str(), "user.origin", "bbs", 3, 0) == 0;
  if (!listed || !attributed) GTEST_SKIP() << "no access lists or user attributes here";
  const std::string before = aclOf(drop);

  EXPECT_EQ(runDroptune({node.path(), {}}).exitStatus, 0);
  EXPECT_EQ(node.read("DOOR.SYS"), rewrittenWithoutRules(gapLines()));
  EXPECT_EQ(aclOf(drop), before);
  EXPECT_NE(before.find("group::r--"), std::string::npos) << before;
  EXPECT_EQ(attributeOf(drop, "user.origin"), "bbs");
  EXPECT_EQ(node.names(), (std::vector<std::string>{"DOOR.SYS", "DOORSYS.CFG"}));
}

// Another user may write the file but could not give a new file its owner:
// the file is rewritten in place and keeps owner and permissions.
TEST(KeepingTheFileRunTest, AnotherUsersWritableFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
  for (unsigned directoryMode : {01777u, 0777u}) {
    SCOPED_TRACE(directoryMode);
    TempDirectory root;
    ::chmod(root.path().c_str(), 0755);
    const std::string node = root.file("node");
    ASSERT_EQ(::mkdir(node.c_str(), 0755), 0);
    root.write("node/DOOR.SYS", joinLines(gapLines()));
    root.write("node/DOORSYS.CFG", "");
    ::chmod(root.file("node/DOOR.SYS").c_str(), 0666);
    ::chmod(node.c_str(), directoryMode);
    ChildProcess child({.directory = node, .user = ChildProcess::kNobody});
    const ChildResult result = child.wait();
    if (result.exitStatus == ChildProcess::kExecRefused) GTEST_SKIP() << "nobody cannot run it";
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(root.read("node/DOOR.SYS"), rewrittenWithoutRules(gapLines()));
    struct stat st {};
    ASSERT_EQ(::stat(root.file("node/DOOR.SYS").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    EXPECT_EQ(root.names(), std::vector<std::string>{"node"});
  }
}

// Mended: a directory its user may write and search but not read cannot be
// opened to flush it, and every run there reported 75 with the new file in
// place. The rename stands as it would without the flush.
TEST(KeepingTheFileRunTest, ADirectoryThatCannotBeReadStillTakesTheNewFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
  TempDirectory root;
  ::chmod(root.path().c_str(), 0755);
  const std::string node = root.file("node");
  ASSERT_EQ(::mkdir(node.c_str(), 0755), 0);
  root.write("node/DOOR.SYS", joinLines(gapLines()));
  root.write("DOORSYS.CFG", "");
  const auto nobody = static_cast<uid_t>(ChildProcess::kNobody);
  ASSERT_EQ(::chown(root.file("node/DOOR.SYS").c_str(), nobody, nobody), 0);
  ASSERT_EQ(::chown(node.c_str(), nobody, nobody), 0);
  ::chmod(node.c_str(), 0333);
  struct stat before {};
  ASSERT_EQ(::stat(root.file("node/DOOR.SYS").c_str(), &before), 0);
  ChildProcess child(
      {.directory = root.path(), .arguments = {"node/DOOR.SYS"}, .user = ChildProcess::kNobody});
  const ChildResult result = child.wait();
  ::chmod(node.c_str(), 0755);
  if (result.exitStatus == ChildProcess::kExecRefused) GTEST_SKIP() << "nobody cannot run it";
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(root.read("node/DOOR.SYS"), rewrittenWithoutRules(gapLines()));
  struct stat after {};
  ASSERT_EQ(::stat(root.file("node/DOOR.SYS").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "the new file was to take the old one's place";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(node)) {
    names.push_back(entry.path().filename());
  }
  EXPECT_EQ(names, std::vector<std::string>{"DOOR.SYS"});
}

}  // namespace
}  // namespace droptune
