#pragma once
// The real file system. Every refusal is mapped to the program's error
// numbers; interrupted calls are retried; nothing here prompts or waits.
#include <string>

#include "platform/FileSystem.h"
#include "platform/ReadAhead.h"

namespace droptune::posix {

class PosixFileSystem : public FileSystem {
 public:
  OpenResult openForReading(const std::string& path) override;
  OpenResult openDirectory(const std::string& path) override;
  OpenResult openToRewrite(FileHandle directory, const std::string& name) override;
  FileStatus entryStatus(FileHandle directory, const std::string& name) override;
  OpenResult createFile(FileHandle directory, const std::string& name) override;
  OpenResult openToRead(FileHandle directory, const std::string& name) override;
  // By the effective user's rights, as an open would be judged.
  int mayWrite(FileHandle directory, const std::string& name) override;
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
  LockResult tryLockAsWriter(FileHandle handle) override;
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
  // By the process number the suffix starts with: one that no process has.
  int removeLeftovers(FileHandle directory) override;
  std::string uniqueSuffix() override;

 private:
  OpenResult openExisting(const std::string& path, int flags);

  ReadAhead readAhead_;
  unsigned counter_ = 0;
};

}  // namespace droptune::posix
