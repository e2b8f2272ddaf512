#pragma once

#include <string>

namespace kestrin {

// Copies a rendered picture to target, the name the user chose: through a temporary beside it that
// replaces target only when complete, so a failure leaves an earlier file as it was. KestrinError
// naming picture (ErrorKind::Read) or target (ErrorKind::Write) with the reason.
void SavePicture(const std::string& picture, const std::string& target);

}  // namespace kestrin
