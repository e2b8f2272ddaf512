#pragma once

#include <functional>
#include <map>
#include <string>

#include "cli/cli_options.h"

namespace kestrin::cli {

// What the header options say before the defaults follow from --classic and --megapov.
struct HeaderChoices {
    bool mesh2 = false;
    bool noMesh2 = false;
    bool pov37 = false;
    bool noPov37 = false;
};

using Flag = std::function<void(CliOptions&)>;
// Returns what is wrong with the value, naming the option as it was typed.
using Setter = std::function<std::string(CliOptions&, const std::string& option, const std::string& value)>;

struct ValueOption {
    const char* name;  // the one name of the option, whichever spelling was typed
    bool repeatable;
    Setter set;
};

struct OptionTable {
    std::map<std::string, Flag, std::less<>> flags;
    std::map<std::string, ValueOption, std::less<>> values;  // --render apart: its value is optional
};

// Every option of kestrin-cli by each of its spellings; the header flags are noted in choices.
OptionTable MakeOptionTable(HeaderChoices& choices);

}  // namespace kestrin::cli
