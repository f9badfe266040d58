#pragma once
// Standard input, output and error that the caller closed are opened on
// /dev/null at the start, so no file the program opens afterwards takes
// their numbers: the terminal opened as descriptor 1 would get the banner,
// a drop file opened as descriptor 2 a report.
namespace droptune::posix {

class StandardDescriptors {
 public:
  StandardDescriptors();
  StandardDescriptors(const StandardDescriptors&) = delete;
  StandardDescriptors& operator=(const StandardDescriptors&) = delete;
};

}  // namespace droptune::posix
