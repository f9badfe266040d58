#pragma once
// The whole control flow of one run: the screen and banner, the existence
// check, load, rules, save, and the one report of a failure. Everything the
// run touches on the host comes in through the constructor.
#include <string>
#include <vector>

#include "base/Line.h"
#include "base/RunError.h"
#include "conversion/ConversionOptions.h"
#include "conversion/LineSet.h"
#include "conversion/RuleFile.h"
#include "platform/CommandLine.h"
#include "textfile/HeldFile.h"

namespace droptune {

class ByteSink;
class DropFileTable;
class Environment;
class FileSystem;
class Interrupts;
class PathLookup;
class Progress;
class ProgressRow;
class RunObserver;
class TextScreen;

class RunSequence {
 public:
  // `console` is standard output (the console device); `errors` receives the
  // message, or the report, as plain lines when no terminal is attached, and
  // a report's cause in plain words in either case.
  // `interrupts` guards the replacement of the drop file. `ruleFile` is
  // DOORSYS.CFG for droptune; a companion command may name another.
  RunSequence(FileSystem& files, Interrupts& interrupts, ByteSink& console, ByteSink& errors,
              TextScreen& screen, Line ruleFile = RuleFile::kFileName);

  // Runs once on the command tail. Returns the exit status: 0 after a
  // rewrite, 53 when the drop file is missing, else the error number.
  int run(const std::string& commandTail);
  // The same for a host whose tail may not be expressible in CP437: such a
  // tail is refused with 64 before anything is opened.
  int run(const CommandTail& commandTail);
  // droptune's own command line: a tail of exactly "--help" or "--version"
  // is answered on `console`, with 0, and the screen is not touched; any
  // other is run. The companions hand their path to run(), where "--help"
  // is a file like any other.
  int runCommand(const CommandTail& commandTail);

  // Whether the last run had to go on without the drop file's lock, the
  // file system keeping none for it.
  bool ranUnlocked() const { return unlocked_; }
  // Tells `observer` what each step found and did.
  void observe(RunObserver& observer) { observer_ = &observer; }
  // Stops before the write, after every check the write makes before it
  // changes anything: the lookup, lock, reads and rules are the run's own,
  // so the status is the one the run would give, and nothing is written.
  // On a DryRunFileSystem nothing is opened for writing either.
  void dryRun() { dryRun_ = true; }
  // Lines droptune's own changes leave as read, whose rules use their texts
  // as typed (a companion's --keep); droptune itself keeps none.
  void keep(const LineSet& lines) { kept_ = lines; }

  // Where a companion's --set takes {dir} and {env:NAME} from: the current
  // directory for a drop file given by a relative path, the host's
  // separator, and the BBS's environment.
  struct FieldContext {
    std::string currentDirectory;
    char separator = '/';
    const Environment* environment = nullptr;
  };
  // Applies `options` after the rules (caps, settings, the line ends
  // written); droptune itself takes none.
  void setOptions(const ConversionOptions& options, FieldContext context) {
    options_ = options;
    context_ = std::move(context);
  }

 private:
  int runSteps(const CommandTail& commandTail);
  void convert(const Line& path, PathLookup& lookup, Progress& progress);
  int reportMissing(const std::vector<Line>& pieces, ProgressRow& progress);
  int reportRunError(const RunError& failure);
  void endScreen();
  void adjust(const Line& found, const HeldFile& held, DropFileTable& table);
  std::string directoryOf(const Line& found) const;

  FileSystem& files_;
  Interrupts& interrupts_;
  ByteSink& console_;
  ByteSink& errors_;
  TextScreen& screen_;
  Line ruleFile_;
  RunObserver* observer_ = nullptr;
  bool dryRun_ = false;
  bool unlocked_ = false;  // the drop file's file system kept no lock for it
  ConversionOptions options_;
  FieldContext context_;
  LineSet kept_;
};

}  // namespace droptune
