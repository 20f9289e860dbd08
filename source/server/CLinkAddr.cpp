/*
 * Builds a link address on CNodeAddr, running the base set-up before the address is stored.
 */
#include "CLinkAddr.h"

void CLinkAddr::ILinkAddr(NodeAddrType transport, UInt32 value, UInt32 maskOrRange) {
    INodeAddr();
    SetNodeAddr(transport, value);
    itsMaskOrRange = maskOrRange;
    itsAge = 1;
}
