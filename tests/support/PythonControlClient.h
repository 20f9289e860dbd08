// A client of the local control socket in a process of its own (a Python
// script, as another program would be): it connects, writes the bytes,
// optionally shuts its sending side, and reads the reply to its end.
#pragma once

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "TestSupport.h"

namespace tqtest {

// A client in a process of its own: a Python script that connects, writes
// the bytes, optionally shuts its sending side, and prints the reply's
// bytes in hex ("-" when it could not connect).
class PythonControlClient {
public:
    PythonControlClient(const std::string& path, const std::string& bytes, bool shutWrite = false, int uid = -1) {
        std::string script =
            "import socket,sys,os\n"
            "uid=int(sys.argv[4])\n"
            "if uid>=0: os.setgid(uid); os.setgroups([]); os.setuid(uid)\n"
            "s=socket.socket(socket.AF_UNIX,socket.SOCK_STREAM)\n"
            "s.settimeout(120)\n"
            "try: s.connect(sys.argv[1])\n"
            "except OSError as e: print('-'+str(e.errno)); sys.exit(0)\n"
            "s.sendall(bytes.fromhex(sys.argv[2]))\n"
            "if sys.argv[3]=='1': s.shutdown(socket.SHUT_WR)\n"
            "out=b''\n"
            "try:\n"
            "  while True:\n"
            "    d=s.recv(512)\n"
            "    if not d: break\n"
            "    out+=d\n"
            "except TimeoutError: print('-timeout'); sys.exit(0)\n"
            "print(out.hex())\n";
        std::string cmd = "/usr/bin/python3 -c \"$TQ_SCRIPT\" '" + path + "' '" + Hex(bytes) + "' " +
                          (shutWrite ? "1" : "0") + " " + std::to_string(uid);
        setenv("TQ_SCRIPT", script.c_str(), 1);
        itsPipe = popen(cmd.c_str(), "r");
    }
    ~PythonControlClient() {
        if (itsPipe) pclose(itsPipe);
    }
    bool Done(int ms) {
        struct pollfd p = {fileno(itsPipe), POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    }
    // Waits (at most about a minute, or `waitMs`) for the reply, calling
    // `serve` meanwhile when the server runs in this process; the reply's
    // bytes, or "-" and the error number when it could not connect. A
    // loaded machine may take seconds to start the interpreter, and a
    // client left unserved would block the read below for good, so the
    // script itself gives up after two minutes ("-timeout").
    std::string Reply(const std::function<void()>& serve = {}, int waitMs = 60000) {
        for (int i = 0; i < waitMs / 10 && !Done(0); ++i) {
            if (serve) serve();
            Done(10);
        }
        char line[2048] = {};
        std::string out = fgets(line, sizeof line, itsPipe) ? line : "";
        while (!out.empty() && out.back() == '\n') out.pop_back();
        pclose(itsPipe);
        itsPipe = nullptr;
        if (!out.empty() && out[0] == '-') return out;
        std::string bytes;
        for (size_t i = 0; i + 1 < out.size(); i += 2) bytes.push_back(char(std::stoi(out.substr(i, 2), nullptr, 16)));
        return bytes;
    }

private:
    FILE* itsPipe = nullptr;
};

}  // namespace tqtest
