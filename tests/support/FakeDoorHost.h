#pragma once
// droptune-door's host in memory: a fixed directory and time, logs kept by
// path ("" is standard error), programs found from a table, and a start
// that fails as told (a real start would end the test).
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/DoorHost.h"

namespace droptune::testing {

class FakeDoorHost : public DoorHost {
 public:
  std::string currentDirectory() override { return directory; }
  std::string timestamp() override { return "T"; }
  std::string appendLog(const std::string& path, const std::string& line) override {
    if (refusedLogs.count(path) != 0) return refusedLogs.at(path);
    logs[path] += line;
    return "";
  }
  void tellCaller(const std::string& text) override { told += text; }
  ProgramLookup findProgram(const std::string& name) override {
    looked.push_back(name);
    const auto found = programs.find(name);
    if (found == programs.end()) return {"", 127, "not found"};
    return found->second;
  }
  ProgramLookup startProgram(const std::string& program,
                             const std::vector<std::string>& arguments) override {
    started.push_back(program);
    startedWith = arguments;
    return startFailure;
  }

  std::string directory = "/bbs";
  std::map<std::string, std::string> logs;         // what each log was given
  std::map<std::string, std::string> refusedLogs;  // path -> why appending fails
  std::map<std::string, ProgramLookup> programs;   // name -> what a lookup finds
  ProgramLookup startFailure{"", 126, "Text file busy"};
  std::vector<std::string> looked;
  std::vector<std::string> started;
  std::vector<std::string> startedWith;
  std::string told;  // what the caller was told
};

}  // namespace droptune::testing
