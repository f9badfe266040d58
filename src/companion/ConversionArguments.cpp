#include "companion/ConversionArguments.h"

namespace droptune {

std::vector<KnownOption> ConversionArguments::known() {
  return {{"cap", true}, {"cap-time", true}, {"set", true}, {"line-ends", true}, {"name", true}};
}

std::string ConversionArguments::read(const ParsedArguments& parsed, ConversionOptions& options) {
  for (const auto& [name, value] : parsed.options) {
    std::string error;
    if (name == "cap") {
      error = options.addCap(value);
    } else if (name == "cap-time") {
      error = options.addCapTime(value);
    } else if (name == "set") {
      error = options.addSetting(value);
    } else if (name == "line-ends") {
      error = options.setLineEnds(value);
    } else if (name == "name") {
      error = options.setName(value);
    }
    if (!error.empty()) return error;
  }
  return "";
}

const char* ConversionArguments::help() {
  return "  --cap LINE=N   line LINE at most N (0 to 32767) where it holds a whole\n"
         "                 number; repeatable\n"
         "  --cap-time MINUTES\n"
         "                 line 19 at most MINUTES, line 18 at most MINUTES x 60\n"
         "  --set LINE=TEXT\n"
         "                 line LINE set to TEXT after the rules, as typed; TEXT may\n"
         "                 hold {line:N} (line N as the BBS wrote it), {dir} (the\n"
         "                 drop file's folder) and {env:NAME}; repeatable\n"
         "  --line-ends dos|unix|keep\n"
         "                 the line ends written (default: keep the file's own)\n"
         "  --name NAME    the door opens the drop file as NAME in its folder\n";
}

}  // namespace droptune
