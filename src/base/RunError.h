#pragma once
// The one failure type of the program. Raised where an operation fails, it
// travels to the run's single report, which prints the error number and the
// place. On the way, the code that knows adds what the failure concerns: the
// file and the rule. RAII on the way closes files and removes temporary files.
#include <exception>
#include <utility>

#include "base/ErrorPlace.h"
#include "base/Line.h"

namespace droptune {

class RunError : public std::exception {
 public:
  RunError(int number, ErrorPlace place) : number_(number), place_(place) {}

  int number() const { return number_; }
  ErrorPlace place() const { return place_; }
  const char* what() const noexcept override { return "droptune run error"; }

  // The file concerned, as the user names it; empty when none is known.
  const Line& file() const { return file_; }
  // The rule being read or applied (1 for the first; 0 for none) and its
  // line-number text as read.
  int rule() const { return rule_; }
  const Line& ruleLineNumber() const { return ruleLineNumber_; }
  // What the host could tell about the failure besides its number, in
  // words (who holds a lock); empty when nothing.
  const Line& detail() const { return detail_; }

  // The innermost step that names a file wins.
  void setFile(const Line& file) {
    if (file_.empty()) file_ = file;
  }
  void setDetail(Line detail) { detail_ = std::move(detail); }
  void setRule(int rule, Line lineNumberText) {
    rule_ = rule;
    ruleLineNumber_ = std::move(lineNumberText);
  }

 private:
  int number_;
  ErrorPlace place_;
  Line file_;
  int rule_ = 0;
  Line ruleLineNumber_;
  Line detail_;
};

// Runs `step`; a failure on its way out names `file`, unless a step inside
// named one already.
template <typename Step>
void concerning(const Line& file, Step&& step) {
  try {
    step();
  } catch (RunError& failure) {
    failure.setFile(file);
    throw;
  }
}

// Raises `number` at `place` unless it is 0 (success at the host boundary).
inline void raiseIfFailed(int number, ErrorPlace place) {
  if (number != 0) throw RunError(number, place);
}

}  // namespace droptune
