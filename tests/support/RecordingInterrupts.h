#pragma once
// Interrupts that only record what the code asks of them. Given the file
// system fake, each request is placed among its calls, so a test reads one
// trace: "createExclusive, ..., reserve, hold, writeAt, setLength, close, allow".
#include <string>
#include <vector>

#include "platform/Interrupts.h"
#include "support/MemoryFileSystem.h"

namespace droptune::testing {

class RecordingInterrupts : public Interrupts {
 public:
  RecordingInterrupts() = default;
  explicit RecordingInterrupts(const MemoryFileSystem& files) : files_(&files) {}

  void hold() override;
  void allow() override;
  void watchTemporary(const std::string& path) override;
  void watchTerminal(TerminalHandle terminal, std::string_view restore) override;

  bool held() const { return held_; }
  const std::string& temporary() const { return temporary_; }
  TerminalHandle terminal() const { return terminal_; }
  const std::string& restore() const { return restore_; }
  // The requests ("hold", "allow", "watch PATH", "unwatch", "terminal",
  // "no terminal") among the names of the file system's calls, in order.
  std::string trace() const;

 private:
  struct Request {
    std::string text;
    int afterCall;
  };
  void record(std::string text);

  const MemoryFileSystem* files_ = nullptr;
  std::vector<Request> requests_;
  bool held_ = false;
  std::string temporary_;
  TerminalHandle terminal_ = kNoTerminal;
  std::string restore_;
};

}  // namespace droptune::testing
