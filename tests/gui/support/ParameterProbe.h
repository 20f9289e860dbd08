// A probe type with a port and parameters, for the dialogs that edit a
// device's probe parameters: while it lives, gProbeTypeDatabase is a
// database of its own holding one probe type loaded from its definition
// text ("com.quillbay.test.params", "Test Parameters", port 7000), whose
// defaults are Mode[fast,slow] = "fast" (a choice list, first) and
// Path = "/" and whose description is "Checks a test service.". The
// database that was in force comes back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CHandleStream.h"
#include "CProbeTypeDatabase.h"
#include "CTCPStringMap.h"
#include "RProbeTypeID.h"
#include "SKForgetHandle.h"
#include "SKForgetObject.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace guitest {

class ParameterProbe {
public:
    static constexpr UInt16 kDefaultPort = 7000;

    ParameterProbe() : itsPrevious(gProbeTypeDatabase) {
        itsDatabase = New<CProbeTypeDatabase>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
        gProbeTypeDatabase = itsDatabase;
        loaded = Load(itsDatabase);
        type = RProbeTypeID("com.quillbay.test.params"_p);
    }
    // Loads the definition into a database (which numbers it).
    static Boolean Load(CProbeTypeDatabase* database) {
        const std::string text =
            "<header>\npackage=\"com.quillbay\"\nprobe_name=\"test.params\"\nhuman_name=\"Test Parameters\"\n"
            "version=\"1.0\"\naddress_type=\"IP\"\nport_number=\"7000\"\nequiv_class=\"TEST\"\n</header>\n\n"
            "<description>\nChecks a test service.\n</description>\n\n"
            "<parameters>\n\"Mode[fast,slow]\" = \"fast\"\n\"Path\" = \"/\"\n</parameters>\n";
        SKForgetHandle h(XNewHandle(text.data(), SInt32(text.size())));
        SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h.Get(), 256));
        return database->LoadProbe(stream.Get(), "test.params"_p);
    }
    ~ParameterProbe() {
        gProbeTypeDatabase = itsPrevious;
        CObject::ForgetCObject(&itsDatabase);
    }
    ParameterProbe(const ParameterProbe&) = delete;
    ParameterProbe& operator=(const ParameterProbe&) = delete;

    // A new list of the pairs, the caller's.
    static Handle NewList(const std::vector<std::pair<std::string, std::string>>& pairs) {
        Handle h = CTCPStringMap::NewEmptyHandle();
        for (const auto& [name, value] : pairs)
            CTCPStringMap::AddToHandle(h, tqtest::MakeP(name).data(), tqtest::MakeP(value).data());
        return h;
    }
    // The list as "name=value;..." in its order.
    static std::string Pairs(Handle h) {
        std::string out;
        for (SInt32 n = 1; n <= CTCPStringMap::GetNumItemsInHandle(h); ++n) {
            Str255 name, value;
            CTCPStringMap::FindNthItemInHandle(h, n, name, value);
            out += tqtest::P(name) + "=" + tqtest::P(value) + ";";
        }
        return out;
    }

    Boolean loaded = FALSE;
    RProbeTypeID type;

private:
    CProbeTypeDatabase* itsPrevious = nullptr;
    CProbeTypeDatabase* itsDatabase = nullptr;
};

}  // namespace guitest
