#pragma once

#include <string>
#include <string_view>

namespace kestrin {

// A folder of its own in the temporary folder ($TMPDIR, else /tmp), named PREFIX-PID-XXXXXX
// (mkdtemp) and removed with all it holds when the object goes. A killed program leaves it behind,
// so each new one removes those of its prefix whose process is gone.
class PrivateFolder {
public:
    // Throws KestrinError (ErrorKind::Write), saying what the folder was for, when none can be made.
    explicit PrivateFolder(std::string_view prefix = "kestrin-preview", std::string_view purpose = "the preview");
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// $TMPDIR, else /tmp.
std::string TemporaryFolder();

// Removes from folder the folders named PREFIX-PID-XXXXXX (PID in digits, six letters or digits, as
// PrivateFolder makes them) that belong to this user, are no link, and whose process no longer
// exists. Nothing else of that folder is touched. Returns how many went.
int SweepStalePrivateFolders(const std::string& folder, std::string_view prefix);

}  // namespace kestrin
