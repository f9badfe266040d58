#include "conversion/LineAdjustments.h"

#include <optional>
#include <string>

#include "conversion/DropFileTable.h"
#include "platform/Environment.h"

namespace droptune {
namespace {

constexpr std::string_view kLinePrefix = "line:";
constexpr std::string_view kEnvironmentPrefix = "env:";

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Digits only, leading zeros allowed, however long.
bool plainWholeNumber(const Line& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == Line::npos;
}

// Whether the digits of `text` stand for more than `most`.
bool above(const Line& text, int most) {
  const std::size_t first = text.find_first_not_of('0');
  if (first == Line::npos) return most < 0;
  const std::string mostText = std::to_string(most);
  const std::size_t digits = text.size() - first;
  if (digits != mostText.size()) return digits > mostText.size();
  return text.compare(first, digits, mostText) > 0;
}

std::string quotedName(const std::string& text) { return "{" + text + "}"; }

}  // namespace

LineAdjustments::LineAdjustments(const ConversionOptions& options, const FieldSources& sources)
    : options_(options), sources_(sources) {}

std::vector<Adjustment> LineAdjustments::applyTo(DropFileTable& table) const {
  std::vector<Adjustment> done;
  for (const LineSetting& setting : options_.settings) {
    const std::string origin = "--set " + std::to_string(setting.line) + "=" + setting.text;
    Adjustment step{setting.line, table.line(setting.line), {}, origin, origin, {}};
    std::string why;
    if (const auto text = expand(setting.text, why)) {
      if (*text == step.before) continue;
      step.after = *text;
      table.setLine(setting.line, *text);
    } else {
      step.after = step.before;
      step.warning =
          origin + ": " + why + "; line " + std::to_string(setting.line) + " left as it was";
    }
    done.push_back(std::move(step));
  }
  for (const LineCap& cap : options_.caps) {
    const Line& before = table.line(cap.line);
    if (!plainWholeNumber(before)) {
      done.push_back({cap.line,
                      before,
                      before,
                      cap.origin,
                      {},
                      cap.origin + ": line " + std::to_string(cap.line) +
                          " is not a plain whole number; left as it was"});
      continue;
    }
    if (!above(before, cap.most)) continue;
    const Line after = std::to_string(cap.most);
    done.push_back({cap.line, before, after, cap.origin, "cap " + after, {}});
    table.setLine(cap.line, after);
  }
  return done;
}

std::optional<Line> LineAdjustments::expand(const Line& text, std::string& why) const {
  Line result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    const std::size_t close = open == Line::npos ? Line::npos : text.find('}', open);
    if (close == Line::npos) {
      result.append(text, at);
      break;
    }
    result.append(text, at, open - at);
    const auto value = reference(text.substr(open + 1, close - open - 1), why);
    if (!value) return std::nullopt;
    result += *value;
    at = close + 1;
  }
  if (result.find_first_of("\r\n\x1A") != Line::npos) {
    why = "the result holds a line end or Ctrl-Z";
    return std::nullopt;
  }
  if (result.size() > kMaxLineLength) {
    why = "the result is longer than 32750 bytes";
    return std::nullopt;
  }
  return result;
}

// An empty value is refused like an unknown one: a door is better served by
// what the BBS wrote than by a path or name with a hole in it.
std::optional<std::string> LineAdjustments::reference(const std::string& name,
                                                      std::string& why) const {
  std::optional<std::string> value;
  if (name == "dir") {
    value = sources_.directory;
  } else if (startsWith(name, kLinePrefix)) {
    const std::string number = name.substr(kLinePrefix.size());
    const bool valid = plainWholeNumber(number) && number.size() <= 2 && std::stoi(number) >= 1 &&
                       std::stoi(number) <= DropFileTable::kLastLine;
    if (!valid) {
      why = quotedName(name) + " names no line 1 to 52";
      return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(std::stoi(number));
    value = index <= sources_.written.size() ? sources_.written[index - 1] : std::string();
    if (index > sources_.written.size()) {
      why = quotedName(name) + ": the BBS wrote no line " + number;
      return std::nullopt;
    }
  } else if (startsWith(name, kEnvironmentPrefix) && name.size() > kEnvironmentPrefix.size()) {
    const std::string variable = name.substr(kEnvironmentPrefix.size());
    if (sources_.environment != nullptr) value = sources_.environment->value(variable);
    if (!value) {
      why = quotedName(name) + ": " + variable + " is not set";
      return std::nullopt;
    }
  } else {
    why = quotedName(name) + " is no reference ({line:N}, {dir} or {env:NAME})";
    return std::nullopt;
  }
  if (value->empty()) {
    why = quotedName(name) + " is empty";
    return std::nullopt;
  }
  return value;
}

}  // namespace droptune
