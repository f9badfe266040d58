#pragma once
// The real file system through the host's wide-character calls. Names are
// CP437 inside the program and become UTF-16 here; names handed to the opens
// and creates have a-z in capitals, and the host matches names without
// regard to case. Every refusal is mapped to the program's error numbers;
// nothing here prompts. The one wait: a replace that another process's open
// handle blocks is tried again for a short, bounded time (ReplacingMove).
#include <string>

#include "platform/FileSystem.h"
#include "platform/Interrupts.h"
#include "platform/windows/ReplacingMove.h"

namespace droptune::windows {

class WindowsFileSystem : public FileSystem {
 public:
  // `interrupts` waits while a replace is half done.
  explicit WindowsFileSystem(Interrupts& interrupts) : move_(interrupts) {}
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  OpenResult openForReading(const std::string& path) override;
  OpenResult openForWriting(const std::string& path) override;
  OpenResult createFile(const std::string& path) override;
  OpenResult createExclusive(const std::string& path) override;
  // Windows has no unnamed files: always refused, so a named sibling is used.
  OpenResult createUnnamed(const std::string& directory) override;
  int giveName(FileHandle handle, const std::string& path) override;
  IoResult readAt(FileHandle handle, std::uint64_t offset, char* buffer, std::size_t size) override;
  IoResult write(FileHandle handle, std::string_view bytes) override;
  IoResult writeAt(FileHandle handle, std::uint64_t offset, std::string_view bytes) override;
  int setLength(FileHandle handle, std::uint64_t size) override;
  // Room set aside as the file's allocation, when that grows it.
  int reserve(FileHandle handle, std::uint64_t size) override;
  // Windows keeps no per-process limit on file sizes.
  std::uint64_t sizeLimit() override;
  int flush(FileHandle handle) override;
  int copyAttributes(FileHandle handle, const FileStatus& like) override;
  // The original's attribute marks and its access control list.
  int copyAccess(const std::string& from, FileHandle handle) override;
  int close(FileHandle handle) override;
  // A lock of one byte far past the end, which other runs wait for while
  // the file's own bytes stay open to every reader and writer (a lock on
  // them would shut out the run's own reader too).
  int lock(FileHandle handle, int& waitLeft) override;
  FileStatus statusOf(FileHandle handle) override;
  FileStatus status(const std::string& path) override;
  LinkResult readLink(const std::string& path) override;
  int listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) override;
  int rename(const std::string& from, const std::string& to) override;
  // The move is written through already; nothing more to make durable.
  int flushDirectory(const std::string& directory) override;
  int remove(const std::string& path) override;
  std::string uniqueSuffix() override;
  bool endsDirectory(char c) const override;
  Search searchPlainFile(const std::string& pattern) override;

 private:
  OpenResult open(const std::string& path, unsigned long access, unsigned long disposition,
                  unsigned long share);

  ReplacingMove move_;
  unsigned counter_ = 0;
};

}  // namespace droptune::windows
