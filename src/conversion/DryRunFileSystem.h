#pragma once
// The file system of a dry run: the host's own for every lookup, read,
// status and lock, and for the answer whether a file may be written, so a
// run on it meets what a real run would meet up to its write. It opens no
// file for writing and changes nothing: asked to open a file for writing it
// asks whether it may (refusing only what the host would refuse) and hands
// back a handle that only reads; every call that would create, write,
// rename or remove is refused.
#include <set>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace droptune {

class DryRunFileSystem : public FileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& host) : host_(host) {}

  OpenResult openForReading(const std::string& path) override;
  OpenResult openDirectory(const std::string& path) override;
  OpenResult openToRewrite(FileHandle directory, const std::string& name) override;
  FileStatus entryStatus(FileHandle directory, const std::string& name) override;
  OpenResult openToRead(FileHandle directory, const std::string& name) override;
  int mayWrite(FileHandle directory, const std::string& name) override;
  OpenResult createFile(FileHandle directory, const std::string& name) override;
  OpenResult createExclusive(const std::string& path) override;
  OpenResult createExclusiveIn(FileHandle directory, const std::string& name) override;
  OpenResult createUnnamed(FileHandle directory) override;
  int giveName(FileHandle handle, FileHandle directory, const std::string& name) override;
  IoResult readAt(FileHandle handle, std::uint64_t offset, char* buffer, std::size_t size) override;
  IoResult write(FileHandle handle, std::string_view bytes) override;
  IoResult writeAt(FileHandle handle, std::uint64_t offset, std::string_view bytes) override;
  int setLength(FileHandle handle, std::uint64_t size) override;
  int reserve(FileHandle handle, std::uint64_t size) override;
  std::uint64_t sizeLimit() override;
  int flush(FileHandle handle) override;
  int copyAttributes(FileHandle handle, const FileStatus& like) override;
  int copyAccess(FileHandle from, FileHandle to) override;
  int close(FileHandle handle) override;
  LockResult tryLock(FileHandle handle) override;
  std::string lockHolder(FileHandle handle) override;
  FileStatus statusOf(FileHandle handle) override;
  FileStatus status(const std::string& path) override;
  LinkResult readLink(const std::string& path) override;
  int listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) override;
  int rename(FileHandle directory, const std::string& from, const std::string& to) override;
  int flushDirectory(FileHandle directory) override;
  int remove(const std::string& path) override;
  int removeIn(FileHandle directory, const std::string& name) override;
  int makeLink(const std::string& existing, const std::string& name) override;
  int removeLeftovers(FileHandle directory) override;
  std::string uniqueSuffix() override;
  bool endsDirectory(char c) const override;
  Search searchPlainFile(const std::string& pattern) override;

 private:
  FileSystem& host_;
  std::set<FileHandle> writable_;  // open where a real run would write
};

}  // namespace droptune
