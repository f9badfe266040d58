#include "support/RecordingInterrupts.h"

namespace droptune::testing {

void RecordingInterrupts::hold() {
  held_ = true;
  record("hold");
}

void RecordingInterrupts::allow() {
  held_ = false;
  record("allow");
}

void RecordingInterrupts::watchTemporary(const std::string& path) {
  temporary_ = path;
  record(path.empty() ? "unwatch" : "watch " + path);
}

void RecordingInterrupts::watchTerminal(TerminalHandle terminal, std::string_view restore) {
  terminal_ = terminal;
  restore_ = terminal == kNoTerminal ? "" : std::string(restore);
  record(terminal == kNoTerminal ? "no terminal" : "terminal");
}

void RecordingInterrupts::record(std::string text) {
  requests_.push_back({std::move(text), files_ == nullptr ? 0 : files_->callCount()});
}

std::string RecordingInterrupts::trace() const {
  const std::vector<Call> none;
  const std::vector<Call>& calls = files_ == nullptr ? none : files_->history();
  std::string result;
  auto add = [&](const std::string& text) { result += (result.empty() ? "" : ", ") + text; };
  std::size_t next = 0;
  for (std::size_t call = 0; call <= calls.size(); ++call) {
    for (; next < requests_.size() && requests_[next].afterCall <= static_cast<int>(call); ++next) {
      add(requests_[next].text);
    }
    if (call < calls.size()) add(std::string(opName(calls[call].op)));
  }
  return result;
}

}  // namespace droptune::testing
