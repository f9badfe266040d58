#include "conversion/DryRunFileSystem.h"

#include "base/ErrorNumber.h"

namespace droptune {
namespace {

// A dry run reaches none of these: it stops before the write.
constexpr int kWritesNothing = error::kAccessDenied;

}  // namespace

OpenResult DryRunFileSystem::openForReading(const std::string& path) {
  return host_.openForReading(path);
}

OpenResult DryRunFileSystem::openDirectory(const std::string& path) {
  return host_.openDirectory(path);
}

// Read only; whether it could be written is asked, and kept as the refusal
// a real run's open would have met.
OpenResult DryRunFileSystem::openToRewrite(FileHandle directory, const std::string& name) {
  OpenResult opened = host_.openToRead(directory, name);
  if (opened.error == 0) opened.writeError = host_.mayWrite(directory, name);
  if (opened.error == 0 && opened.writeError == 0) writable_.insert(opened.handle);
  return opened;
}

FileStatus DryRunFileSystem::entryStatus(FileHandle directory, const std::string& name) {
  return host_.entryStatus(directory, name);
}

OpenResult DryRunFileSystem::openToRead(FileHandle directory, const std::string& name) {
  return host_.openToRead(directory, name);
}

int DryRunFileSystem::mayWrite(FileHandle directory, const std::string& name) {
  return host_.mayWrite(directory, name);
}

OpenResult DryRunFileSystem::createFile(FileHandle, const std::string&) {
  return {-1, kWritesNothing};
}

OpenResult DryRunFileSystem::createExclusive(const std::string&) { return {-1, kWritesNothing}; }

OpenResult DryRunFileSystem::createExclusiveIn(FileHandle, const std::string&) {
  return {-1, kWritesNothing};
}

OpenResult DryRunFileSystem::createUnnamed(FileHandle) { return {-1, kWritesNothing}; }

int DryRunFileSystem::giveName(FileHandle, FileHandle, const std::string&) {
  return kWritesNothing;
}

IoResult DryRunFileSystem::readAt(FileHandle handle, std::uint64_t offset, char* buffer,
                                  std::size_t size) {
  return host_.readAt(handle, offset, buffer, size);
}

IoResult DryRunFileSystem::write(FileHandle, std::string_view) { return {0, kWritesNothing}; }

IoResult DryRunFileSystem::writeAt(FileHandle, std::uint64_t, std::string_view) {
  return {0, kWritesNothing};
}

int DryRunFileSystem::setLength(FileHandle, std::uint64_t) { return kWritesNothing; }

int DryRunFileSystem::reserve(FileHandle, std::uint64_t) { return kWritesNothing; }

std::uint64_t DryRunFileSystem::sizeLimit() { return host_.sizeLimit(); }

int DryRunFileSystem::flush(FileHandle) { return kWritesNothing; }

int DryRunFileSystem::copyAttributes(FileHandle, const FileStatus&) { return kWritesNothing; }

int DryRunFileSystem::copyAccess(FileHandle, FileHandle) { return kWritesNothing; }

int DryRunFileSystem::close(FileHandle handle) {
  writable_.erase(handle);
  return host_.close(handle);
}

// The real run would lock a handle that writes, which a lock for reading
// held elsewhere keeps waiting.
LockResult DryRunFileSystem::tryLock(FileHandle handle) {
  return writable_.count(handle) != 0 ? host_.tryLockAsWriter(handle) : host_.tryLock(handle);
}

std::string DryRunFileSystem::lockHolder(FileHandle handle) { return host_.lockHolder(handle); }

FileStatus DryRunFileSystem::statusOf(FileHandle handle) { return host_.statusOf(handle); }

FileStatus DryRunFileSystem::status(const std::string& path) { return host_.status(path); }

LinkResult DryRunFileSystem::readLink(const std::string& path) { return host_.readLink(path); }

int DryRunFileSystem::listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) {
  return host_.listDirectory(path, entries);
}

int DryRunFileSystem::rename(FileHandle, const std::string&, const std::string&) {
  return kWritesNothing;
}

int DryRunFileSystem::flushDirectory(FileHandle) { return kWritesNothing; }

int DryRunFileSystem::remove(const std::string&) { return kWritesNothing; }

int DryRunFileSystem::removeIn(FileHandle, const std::string&) { return kWritesNothing; }

int DryRunFileSystem::makeLink(const std::string&, const std::string&) { return kWritesNothing; }

int DryRunFileSystem::removeLeftovers(FileHandle) { return 0; }

std::string DryRunFileSystem::uniqueSuffix() { return host_.uniqueSuffix(); }

bool DryRunFileSystem::endsDirectory(char c) const { return host_.endsDirectory(c); }

FileSystem::Search DryRunFileSystem::searchPlainFile(const std::string& pattern) {
  return host_.searchPlainFile(pattern);
}

}  // namespace droptune
