#pragma once
// The real file system through the host's wide-character calls. Names are
// CP437 inside the program and become UTF-16 here; names handed to the opens
// and creates have a-z in capitals, and the host matches names without
// regard to case; a replaced file keeps the name it had, case and all.
// Every refusal is mapped to the program's error numbers; nothing here
// prompts. The waits: a replace that another process's open handle blocks
// is tried again for a short, bounded time (ReplacingMove), and the lock.
//
// The program's handles are numbers of this class's own, each standing for
// a system handle: the replace closes the run's own handles on the target
// behind the numbers, which stay valid until the core closes them.
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Interrupts.h"
#include "platform/ReadAhead.h"
#include "platform/windows/ReplacingMove.h"

namespace droptune::windows {

class WindowsFileSystem : public FileSystem, protected ReplacingMove::Steps {
 public:
  // `interrupts` waits while a replace is under way.
  explicit WindowsFileSystem(Interrupts& interrupts) : move_(interrupts, *this) {}
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  OpenResult openForReading(const std::string& path) override;
  OpenResult openForWriting(const std::string& path);
  // A directory's handle stands for its path: a name in it is joined to
  // that path, which the host looks up afresh on every call.
  OpenResult openDirectory(const std::string& path) override;
  // Where the file may not be written, it is opened for reading and the
  // refusal kept for the write check.
  OpenResult openToRewrite(FileHandle directory, const std::string& name) override;
  FileStatus entryStatus(FileHandle directory, const std::string& name) override;
  OpenResult openToRead(FileHandle directory, const std::string& name) override;
  // Opened for writing and closed again: the host's own answer.
  int mayWrite(FileHandle directory, const std::string& name) override;
  OpenResult createFile(FileHandle directory, const std::string& name) override;
  OpenResult createFile(const std::string& path);
  OpenResult createExclusive(const std::string& path) override;
  OpenResult createExclusiveIn(FileHandle directory, const std::string& name) override;
  // Windows has no unnamed files: always refused, so a named sibling is used.
  OpenResult createUnnamed(FileHandle directory) override;
  int giveName(FileHandle handle, FileHandle directory, const std::string& name) override;
  // The reader's small requests served from one ReadFile per 16 KiB.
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
  // The original's attribute marks, its access control list exactly
  // (protected from inheritance or not) and its owner and group; 75 when
  // the owner or group cannot be given, so the file is rewritten in place.
  int copyAccess(FileHandle from, FileHandle to) override;
  int close(FileHandle handle) override;
  // A named mutex derived from the file's volume and index, shared by every
  // session on the machine, not a lock on the file: the move that replaces
  // it needs the file closed. A run that is refused closes its handle on the
  // file until its next try, which opens the name again and so tries the
  // lock of the file the name stands for by then. A run on another machine
  // sharing the folder is not kept out.
  LockResult tryLock(FileHandle handle) override;
  FileStatus statusOf(FileHandle handle) override;
  FileStatus status(const std::string& path) override;
  LinkResult readLink(const std::string& path) override;
  int listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) override;
  int rename(FileHandle directory, const std::string& from, const std::string& to) override;
  int rename(const std::string& from, const std::string& to);
  // The move is written through already; nothing more to make durable.
  int flushDirectory(FileHandle directory) override;
  int remove(const std::string& path) override;
  int removeIn(FileHandle directory, const std::string& name) override;
  // Nothing: a left file is the sysop's to look at (sideFilesSeen).
  int removeLeftovers(FileHandle directory) override;
  std::string uniqueSuffix() override;
  bool endsDirectory(char c) const override;
  // CP437 names as UTF-8, which standard error carries on Windows.
  std::string reportText(std::string_view text) const override;
  Search searchPlainFile(const std::string& pattern) override;

  // Files an older version put aside beside a drop file it replaced and may
  // have left behind, holding an earlier drop file: seen by the lock, kept
  // as they are for the sysop to look at.
  const std::vector<std::string>& sideFilesSeen() const { return sideFiles_; }

 protected:
  bool readOnly(const std::wstring& to) override;
  unsigned long renameReplacing(const std::wstring& from, const std::wstring& to) override;
  void closeOwnHandles(const std::wstring& to) override;
  unsigned long moveReplacing(const std::wstring& from, const std::wstring& to) override;
  bool heldElsewhere(const std::wstring& to) override;
  void pause(unsigned long milliseconds) override;

 private:
  struct OpenFile {
    void* file = nullptr;  // null once closed for a replace or a wait
    void* lock = nullptr;  // the mutex held, or null
    std::wstring name;     // to open the file again after a wait
    unsigned long access = 0;
    unsigned long share = 0;
    bool used = false;
    std::string directory;  // a directory held: its path, as the core names it
  };

  OpenResult open(const std::string& path, unsigned long access, unsigned long disposition,
                  unsigned long share);
  FileHandle enter(void* file, std::wstring name, unsigned long access, unsigned long share);
  void* native(FileHandle handle) const;
  int reopen(OpenFile& open);
  std::string pathIn(FileHandle directory, const std::string& name) const;
  void noteSideFiles(const std::wstring& name);

  IoResult readFile(FileHandle handle, std::uint64_t offset, char* buffer, std::size_t size);

  ReplacingMove move_;
  ReadAhead readAhead_;
  std::vector<OpenFile> open_;
  std::vector<std::string> sideFiles_;
  unsigned counter_ = 0;
};

}  // namespace droptune::windows
