// The SNMP browser: snmpwalk (/usr/bin/snmpwalk -v2c <host>) in a new
// terminal window, walking the device with its community.
//
// The community never appears in an argument vector (which every user of
// the machine can read in the process list) or a log: OpenHost writes it
// as "defCommunity" into "snmp.conf" (mode 0600 from its creation) in a
// private folder of its own (mode 0700) under the temporary folder, and
// hands snmpwalk that folder as SNMPCONFPATH. The community is quoted
// there (a quote or backslash in it escaped); one holding a control
// character (a line break would start another directive) is refused with
// kErrParam, as is a host that is empty or begins with "-" (an option).
//
// A folder stays while its terminal runs, and at least a minute (a
// terminal may hand the command to a server of its own and end at once):
// RemoveFolders takes the others (all of them at the program's end); the
// application's poll and each OpenHost call it.
#pragma once

#include <string>

#include "CAppController.h"

class CSNMPBrowser : public CAppController {
public:
    static constexpr const char* kProgram = "/usr/bin/snmpwalk";

    void ISNMPBrowser();
    std::string FindApplication() const override { return kProgram; }
    Boolean IsOffered() const override { return TRUE; }
    static Boolean IsAvailable() { return TRUE; }

    // Host and community are length-prefixed Mac Roman texts.
    void OpenHost(const unsigned char* host, const unsigned char* community);

    // The folders of ended terminals go (all with `all`); the number left.
    static size_t RemoveFolders(Boolean all);

protected:
    ~CSNMPBrowser() override = default;
};
