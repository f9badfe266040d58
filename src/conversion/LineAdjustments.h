#pragma once
// The caps and settings of the conversion options, applied to the table
// after the rules: each --set in order, then each cap, so a cap has the last
// word on what the door reads. Every step that changes a line, and every
// one that leaves a line alone for a reason, comes back as an Adjustment,
// for droptune-check's report and droptune-door's log alike.
#include <optional>
#include <string>
#include <vector>

#include "base/Line.h"
#include "conversion/ConversionOptions.h"

namespace droptune {

class DropFileTable;
class Environment;

// What a setting's references are taken from.
struct FieldSources {
  std::vector<Line> written;  // the drop file's lines as the BBS wrote them
  std::string directory;      // the drop file's folder with its separator
  const Environment* environment = nullptr;
};

struct Adjustment {
  int line = 0;
  Line before;
  Line after;
  std::string origin;   // the option as typed: "--cap-time 546"
  std::string reason;   // "cap 546", "--set 34={dir}": why it changed
  std::string warning;  // why the line was left as it was; "" when it changed

  bool changed() const { return warning.empty(); }
};

class LineAdjustments {
 public:
  LineAdjustments(const ConversionOptions& options, const FieldSources& sources);

  // Applies the settings, then the caps; returns what each did, in order.
  // A cap or setting that would not change its line reports nothing.
  std::vector<Adjustment> applyTo(DropFileTable& table) const;

  // A setting's text with its references replaced; nothing, and the reason
  // in `why`, when a reference is unknown or empty or the result cannot be
  // one line.
  std::optional<Line> expand(const Line& text, std::string& why) const;

 private:
  std::optional<std::string> reference(const std::string& name, std::string& why) const;

  ConversionOptions options_;
  FieldSources sources_;
};

}  // namespace droptune
