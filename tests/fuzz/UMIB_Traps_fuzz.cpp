// libFuzzer entry point for trap texts: any datagram is read by
// SpecifyTrap, once from the loopback address and once from the agent
// address it claims, and printed as the event log gets it. The text must
// never reach an assertion or read outside the datagram (ASan), stay
// within 255 bytes and hold no control byte, so that the event line built
// around it is one line; the interface and neighbour reads must accept any
// binding number.
#include <vector>

#include "FuzzSupport.h"
#include "UMIB.h"
#include "UMIB_Traps.h"
#include "UString.h"
#include "USNMPReader.h"

namespace {

void CheckLine(const unsigned char* text) {
    for (SInt32 i = 1; i <= text[0]; ++i)
        if (text[i] < 0x20 || text[i] == 0x7F) tqfuzz::Finding("a control byte in a trap text");
}

void PrintAndCheck() {
    Str255 text;
    text[0] = 0;
    UMIB_Traps::PrintTrapToString(text);
    CheckLine(text);
    // The dispatcher's line for a trap no map takes, around the text.
    Str255 line;
    UString::Printf(line, "%#s (not on map) :: %#s", "10.0.0.1"_p, text);
    CheckLine(line);
    UMIB_Traps::IsAuthenticationFailureTrap();
    const SInt32 count = USNMPReader::GetVariableCount();
    for (SInt16 i : {SInt16(1), SInt16(count), SInt16(count + 1), SInt16(32767)}) {
        if (i < 1) continue;
        UMIB_Traps::GetIfIndex(i);
        Str255 addr;
        UMIB_Traps::GetEgpNeighAddr(i, addr);
        CheckLine(addr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("UMIB_Traps_fuzz", true);
    static bool initialized = false;
    if (!initialized) {
        UMIB::Initialize();
        initialized = true;
    }
    // An exact copy: a read past the datagram lands outside the block.
    std::vector<unsigned char> datagram(data, data + size);
    USNMPReader::SpecifyTrap(0x7F000001, datagram.data(), SInt32(datagram.size()));
    PrintAndCheck();
    const UInt32 agent = USNMPReader::GetTrapAgentIPAddress();
    USNMPReader::SpecifyTrap(agent, datagram.data(), SInt32(datagram.size()));
    PrintAndCheck();
    return 0;
}
