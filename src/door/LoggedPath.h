#pragma once
// A path as droptune-door's log line names it: absolute, by the current
// directory, and tidied by its spelling alone (the file may be gone, and the
// line should name it as the BBS gave it): no empty or "." components, and a
// component followed by ".." taken out with it, so "/bbs/droptune/../node1"
// reads "/bbs/node1". Where a symbolic link stood before the "..", the
// tidied path is the one the spelling says, not the link's.
#include <string>

namespace droptune {

// `path` made absolute by `current` (itself absolute) and tidied. A path
// that starts with "/", a drive ("C:") or "\" counts as absolute already;
// Windows forms are joined with "\" and not tidied.
std::string loggedPath(const std::string& path, const std::string& current);

}  // namespace droptune
