/*
 * Checks which lines of POV-Ray's output PovrayMessages keeps: those before the banner and those
 * after the option listing, without the line breaks at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/cli_convert.h"

namespace kestrin::cli {
namespace {

// As POV-Ray 3.7 prints a scene it cannot parse (cut short): its banner and options tell nothing.
TEST(PovrayMessagesTest, TheBannerAndTheOptionsAreLeftOutAndTheErrorLinesKept) {
    // The banner begins at "Persistence of Vision" and the options end with the "Warning Stream"
    // line. The first line stands before the banner and so has to survive.
    const std::string output =
        "povray: cannot open the user configuration file /root/.povray/3.7/povray.conf\n"
        "Persistence of Vision(tm) Ray Tracer Version 3.7.0.10.unofficial (g++ @\n"
        " x86_64-pc-linux-gnu)\n"
        "\n"
        "Primary POV-Ray 3.7 Architects/Developers: (Alphabetically)\n"
        "Parser Options\n"
        "  Input file: bad.pov\n"
        "Information Output Options\n"
        "  Warning Stream to console.......On \n"
        "==== [Parsing...] ==========================================================\n"
        "File 'bad.pov' line 1: Parse Error: Cannot open include file nothere.inc.\n"
        "Fatal error in parser: Cannot parse input.\n"
        "Render failed\n"
        "\n";
    // Five lines remain of fourteen, in their old order; the closing blank line and the last line
    // break are gone.
    EXPECT_EQ(PovrayMessages(output),
              "povray: cannot open the user configuration file /root/.povray/3.7/povray.conf\n"
              "==== [Parsing...] ==========================================================\n"
              "File 'bad.pov' line 1: Parse Error: Cannot open include file nothere.inc.\n"
              "Fatal error in parser: Cannot parse input.\n"
              "Render failed");
    // Stopped before it parsed: what follows the options is kept.
    EXPECT_EQ(PovrayMessages("Persistence of Vision(tm)\n  Warning Stream to console.......On \nOut of memory\n"),
              "Out of memory");
    // With no banner at all there is nothing to cut but the line break.
    EXPECT_EQ(PovrayMessages("Failed to parse command-line option\n"), "Failed to parse command-line option");
}

}  // namespace
}  // namespace kestrin::cli
