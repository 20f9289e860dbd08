// CAMar status replies for the tests, built field by field (big-endian):
// the device's figures, then one 24-byte record per link.
#pragma once

#include <string>
#include <vector>

#include "XByteOrder.h"
#include "XTypes.h"

namespace tqtest {

// type, number and network have no default, so a record declared without braces leaves those three
// indeterminate. A braced list sets the members in this order and leaves the counters after them
// at zero.
struct NedLinkRecord {
    char type;
    UInt8 number;
    UInt16 network;
    SInt16 busy = 0;
    UInt16 inPkts = 0;
    UInt32 inBytes = 0;
    UInt16 inErrs = 0;
    UInt16 outPkts = 0;
    UInt32 outBytes = 0;
    UInt16 outErrs = 0;
};

struct NedReply {
    UInt8 kind = 1;  // 20: a Vadi gateway
    UInt32 id = 0;
    UInt16 node = 0;
    UInt16 memBase = 0, memTop = 0;
    SInt16 intPct = 0, busyPct = 0, str = 0;
    UInt16 switches = 0;
    std::vector<NedLinkRecord> links;

    // The string is sized once, 50 bytes plus 24 for each link (98 for two), and filled with
    // zeros. Offsets not written below, such as 8, 12 and 30 to 49, therefore go out as zero, as
    // do the first two bytes of each link record.
    std::string Bytes() const {
        std::string b(50 + 24 * links.size(), '\0');
        auto p = [&b](size_t at) { return reinterpret_cast<unsigned char*>(&b[at]); };
        b[1] = char(kind);
        PutBE32(p(2), id);
        PutBE16(p(6), node);
        PutBE16(p(10), memBase);
        PutBE16(p(14), memTop);
        // The cast keeps the bit pattern, so a negative figure goes out in two's complement: -1
        // becomes FF FF.
        PutBE16(p(16), UInt16(intPct));
        PutBE16(p(18), UInt16(busyPct));
        PutBE16(p(20), UInt16(str));
        PutBE16(p(28), switches);
        for (size_t i = 0; i < links.size(); ++i) {
            const NedLinkRecord& l = links[i];
            const size_t r = 50 + 24 * i;
            b[r + 2] = l.type;
            b[r + 3] = char(l.number);
            PutBE16(p(r + 4), l.network);
            PutBE16(p(r + 6), UInt16(l.busy));
            PutBE16(p(r + 8), l.inPkts);
            PutBE32(p(r + 10), l.inBytes);
            PutBE16(p(r + 14), l.inErrs);
            PutBE16(p(r + 16), l.outPkts);
            PutBE32(p(r + 18), l.outBytes);
            PutBE16(p(r + 22), l.outErrs);
        }
        return b;
    }
};

}  // namespace tqtest
