#pragma once
// The one filter for text bound for a log or a terminal: a name typed by a
// BBS user must not be able to send escape sequences to whatever shows it,
// nor break a log line in two.
#include <string>
#include <string_view>

namespace droptune {

// `text` with every control a terminal could obey (C0, DEL and C1, as bytes
// and in UTF-8: C2 9B is a CSI) and every byte that is not part of valid
// UTF-8 shown as "?"; valid text stays as it is.
std::string plainText(std::string_view text);

}  // namespace droptune
