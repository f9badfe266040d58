#pragma once
// The rules of DOORSYS.CFG: groups of three lines (line number, match text,
// replacement text), applied one at a time in file order to the loaded table.
#include "base/Line.h"
#include "textfile/TextFormat.h"

namespace droptune {

class DropFileTable;
class FileSystem;
class Progress;
class RuleObserver;

class RuleFile {
 public:
  static constexpr char kFileName[] = "DOORSYS.CFG";
  static constexpr char kWildcard[] = "*";

  // What applyTo read: the rule file's format and its complete rules.
  struct Applied {
    TextFormat format = TextFormat::kDos;
    int rules = 0;
  };

  // `name` is the rule file: DOORSYS.CFG in the current directory unless a
  // companion command was told another.
  explicit RuleFile(FileSystem& files, Line name = kFileName);

  // Opens the rule file and applies each complete rule
  // as soon as its third line is read; an incomplete last group is ignored.
  // Match and replacement texts are upper-cased, each in its own encoding,
  // except on a line the table keeps, where they are used as typed.
  // A rule with an empty line number marks a progress block; otherwise "*"
  // stores the replacement and marks "C", then a slot equal to the match text
  // gets the replacement and "c". Each rule is followed by a pause. Raises the
  // reader's errors (53 when the file is missing), 6 for a line number beyond
  // 16 bits and 9 for a slot outside 0..52, before that rule changes anything;
  // a failure while a rule is read or applied names that rule. An
  // `observer` is told what each rule did.
  Applied applyTo(DropFileTable& table, Progress& progress, RuleObserver* observer = nullptr);
  // applyTo without its shortcut for the usual rule (a whole line number in
  // the table's range, texts read where they lie in the reader's block): the
  // reading every rule goes through when observed. Both leave the same table,
  // marks and errors for every file; this one is there so that tests and
  // the fuzzer can hold them to it.
  Applied applyToInFull(DropFileTable& table, Progress& progress, RuleObserver* observer = nullptr);

 private:
  FileSystem& files_;
  Line name_;
};

}  // namespace droptune
