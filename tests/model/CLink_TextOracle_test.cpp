// Interface type names and full-duplex marks against the IANAifType-MIB
// module of pysnmp's MIB collection, and speed texts against Python's
// "%g".
#include <set>
#include <sstream>
#include <string>

#include "CLink.h"
#include "TestSupport.h"

namespace {

using tqtest::P;

// Runs the types 1 to 218 and a list of speeds through CLink, writes the results in the line
// format the Python script prints, and compares the two. The type and speed texts are compared as
// whole blocks, so the order of lines counts as much as their content.
TEST(LinkTextOracle, TypeNamesAndFullDuplexMarksEqualTheMibModule) {
    // The values sit around the places where the unit changes, such as 999 and 1000 or 999999 and
    // 1000000, and end at 4294967295, the largest UInt32.
    const UInt32 speeds[] = {1,         999,        1000,       1001,       64000,      999999,     1000000,
                             1544000,   2048000,    10000000,   45000000,   100000000,  155520000,  622080000,
                             999999999, 1000000000, 2500000000, 4294967295, 10000,      40000,      100000};
    std::string args;
    for (UInt32 s : speeds) {
        args += ' ';
        args += std::to_string(s);
    }
    std::istringstream oracle(tqtest::RunOracle("/usr/bin/python3 '" TQ_TEST_DATA_DIR "/link_types.py'" + args));

    std::ostringstream ours;
    std::set<SInt16> fullDuplex;
    for (SInt16 n = 1; n <= 218; ++n) {
        Str255 name;
        CLink::LinkTypeToString(n, name);
        ours << "type " << n << " " << P(name) << "\n";
        if (CLink::IsLinkTypeFullDuplex(n)) fullDuplex.insert(n);
    }
    std::string line, theirs;
    std::set<SInt16> mibFullDuplex;
    std::ostringstream speedTexts, oracleSpeeds;
    // The first word sorts each line. A "duplex " line holds one type number after its
    // seven-character prefix, and whatever matches neither prefix counts as a speed line.
    while (std::getline(oracle, line)) {
        if (line.rfind("type ", 0) == 0)
            theirs += line + "\n";
        else if (line.rfind("duplex ", 0) == 0)
            mibFullDuplex.insert(SInt16(std::stoi(line.substr(7))));
        else
            oracleSpeeds << line << "\n";
    }
    EXPECT_EQ(ours.str(), theirs);
    // Fixing the count makes a changed MIB module show up here, even if both sets were to change
    // alike.
    EXPECT_EQ(mibFullDuplex.size(), 24u);
    EXPECT_EQ(fullDuplex, mibFullDuplex);

    // Each speed is written with high 0 and then high 1, which is the order the script's lines
    // must have.
    for (UInt32 s : speeds)
        for (Boolean high : {FALSE, TRUE}) {
            Str255 text;
            CLink::LinkSpeedToString(s, high, text);
            speedTexts << "speed " << s << " " << int(high) << " " << P(text) << "\n";
        }
    EXPECT_EQ(speedTexts.str(), oracleSpeeds.str());
}

}  // namespace
