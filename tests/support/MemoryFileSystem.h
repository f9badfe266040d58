#pragma once
// An in-memory file system for the core's tests. It keeps a history of the
// calls made, and can be told to fail the Nth call with any error number,
// to take fewer bytes than a write hands it, and to cap the size of reads.
// Paths are relative to one current directory; "/" separates directories.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace droptune::testing {

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem();

  // Set-up; none of these counts as a call.
  void addFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);
  void addDirectory(const std::string& path);
  void addLink(const std::string& path, const std::string& target);
  void setReadOnlyDirectory(const std::string& path, bool readOnly = true);
  // The access control list and extended attributes of a file, as one text;
  // `takeable` false: a new file cannot be given them (copyAccess gives 75).
  void setAccess(const std::string& path, const std::string& access, bool takeable = true);
  // A file system without unnamed files: createUnnamed is refused.
  void withoutUnnamedFiles() { unnamedFiles_ = false; }

  // Failure injection: call number `call` (1-based, counting every call since
  // construction) returns `error`; a write returns `count` bytes taken.
  void failCall(int call, int error);
  void shortWriteOnCall(int call, std::size_t count);
  void capReads(std::size_t size) { readCap_ = size; }

  // Inspection.
  bool exists(const std::string& path) const;
  std::string contents(const std::string& path) const;
  unsigned mode(const std::string& path) const;
  std::string access(const std::string& path) const;
  std::vector<std::string> files() const;
  int openCount() const { return static_cast<int>(open_.size()); }
  int maxOpenAtOnce() const { return maxOpen_; }
  int callCount() const { return calls_; }
  const std::vector<std::string>& history() const { return history_; }

  OpenResult openForReading(const std::string& path) override;
  OpenResult openForWriting(const std::string& path) override;
  OpenResult createFile(const std::string& path) override;
  OpenResult createExclusive(const std::string& path) override;
  OpenResult createUnnamed(const std::string& directory) override;
  int giveName(FileHandle handle, const std::string& path) override;
  IoResult readAt(FileHandle handle, std::uint64_t offset, char* buffer,
                  std::size_t size) override;
  IoResult write(FileHandle handle, std::string_view bytes) override;
  int rewindAndCut(FileHandle handle) override;
  int flush(FileHandle handle) override;
  int copyAttributes(FileHandle handle, const FileStatus& like) override;
  int copyAccess(const std::string& from, FileHandle handle) override;
  int close(FileHandle handle) override;
  FileStatus status(const std::string& path) override;
  LinkResult readLink(const std::string& path) override;
  int listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) override;
  int rename(const std::string& from, const std::string& to) override;
  int flushDirectory(const std::string& directory) override;
  int remove(const std::string& path) override;
  std::string uniqueSuffix() override;

 private:
  struct File {
    std::string bytes;
    unsigned mode = 0644;
    std::string access = {};
    bool accessTakeable = true;
  };
  struct OpenFile {
    std::string path;
    bool writable = false;
    std::size_t position = 0;
    bool unnamed = false;  // held under a name no listing shows
  };

  // Counts the call and gives the injected error for it, if any.
  std::optional<int> begin(const std::string& what);
  std::string follow(const std::string& path) const;
  int missing(const std::string& path) const;
  bool directoryWritable(const std::string& path) const;
  OpenResult openHandle(const std::string& path, bool writable);
  OpenFile* handleFor(FileHandle handle);

  std::map<std::string, File> files_;
  std::set<std::string> directories_;
  std::set<std::string> readOnlyDirectories_;
  std::map<std::string, std::string> links_;
  std::map<FileHandle, OpenFile> open_;
  std::map<int, int> failures_;
  std::map<int, std::size_t> shortWrites_;
  std::vector<std::string> history_;
  std::size_t readCap_ = 0;
  int calls_ = 0;
  int nextHandle_ = 3;
  int maxOpen_ = 0;
  int suffix_ = 0;
  bool unnamedFiles_ = true;
};

}  // namespace droptune::testing
