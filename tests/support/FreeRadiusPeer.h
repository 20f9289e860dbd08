// freeradius as a test peer: its configuration in a folder of the test's
// own, one client (127.0.0.1) with the shared secret, the users checked by
// PAP from a users file, and one virtual server in a site file (freeradius
// takes its listening port from there, not from flags) on 127.0.0.1:port.
// Run it as {"freeradius", "-X", "-f", "-d", <the folder>}; -X prints each
// request's attributes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "XTypes.h"

namespace tqtest {

inline std::string WriteFreeRadiusConfig(const TempDir& dir, UInt16 port, const std::string& secret,
                                         const std::vector<std::pair<std::string, std::string>>& users) {
    const std::string d = dir.Path();
    WriteFileBytes(dir.File("radiusd.conf"),
                   "prefix = /usr\nexec_prefix = /usr\nsysconfdir = /etc\nlocalstatedir = /var\n"
                   "sbindir = /usr/sbin\nlibdir = /usr/lib/freeradius\nname = freeradius\n"
                   "confdir = " + d + "\nraddbdir = " + d + "\nlogdir = " + d + "\nrun_dir = " + d +
                       "\npidfile = " + d + "/radiusd.pid\n"
                   "max_request_time = 5\ncleanup_delay = 1\nmax_requests = 64\nhostname_lookups = no\n"
                   "log {\n destination = stdout\n}\nsecurity {\n allow_core_dumps = no\n}\n"
                   "client loop {\n ipaddr = 127.0.0.1\n secret = " + secret + "\n}\n"
                   "modules {\n pap {\n }\n files {\n  filename = " + d + "/users\n }\n}\n"
                   "$INCLUDE site\n");
    WriteFileBytes(dir.File("site"), "server probe {\n listen {\n  type = auth\n  ipaddr = 127.0.0.1\n  port = " +
                                         std::to_string(port) +
                                         "\n }\n authorize {\n  files\n  pap\n }\n"
                                         " authenticate {\n  Auth-Type PAP {\n   pap\n  }\n }\n}\n");
    std::string lines;
    for (const auto& [user, password] : users) lines += user + " Cleartext-Password := \"" + password + "\"\n";
    WriteFileBytes(dir.File("users"), lines);
    return d;
}

}  // namespace tqtest
