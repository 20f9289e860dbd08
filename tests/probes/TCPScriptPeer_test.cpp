// TCP scripts against real programs on 127.0.0.1: a simple bind to slapd
// encoded by BSND and its reply decoded by BRCV (the bytes carried by a
// Python socket, since the script's connection here has none), and the CVS
// password scramble against what the cvs client itself sends.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TestPeers.h"
#include "TestSupport.h"
#include "support/FakeTCPProbeConnection.h"

namespace {

using tqtest::FakeTCPProbeConnection;

// Sends the bytes (hex) to the port and prints the first BER element of
// the reply as hex.
const char* kExchange = R"(
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
s.sendall(bytes.fromhex(sys.argv[2]))
data = b""
def need():
    if len(data) < 2: return 2
    n = data[1]
    if n < 0x80: return 2 + n
    k = n & 0x7F
    if len(data) < 2 + k: return 2 + k
    return 2 + k + int.from_bytes(data[2:2 + k], "big")
while len(data) < need():
    chunk = s.recv(4096)
    if not chunk: break
    data += chunk
print(data[:need()].hex())
)";

std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

TEST(TCPScriptPeer, ASimpleBindToSlapdIsAnsweredAndDecoded) {
    TQ_REQUIRE_TOOL("slapd");
    tqtest::TempDir dir;
    const std::string db = dir.File("db");
    ASSERT_EQ(tqtest::RunProgram({"mkdir", "-p", db}), 0);
    std::ofstream(dir.File("slapd.conf")) << "include /etc/ldap/schema/core.schema\n"
                                             "pidfile " << dir.File("slapd.pid") << "\n"
                                             "modulepath /usr/lib/ldap\n"
                                             "moduleload back_mdb\n"
                                             "database mdb\n"
                                             "suffix \"dc=example,dc=org\"\n"
                                             "rootdn \"cn=admin,dc=example,dc=org\"\n"
                                             "rootpw secret\n"
                                             "directory " << db << "\n";
    std::ofstream(dir.File("exchange.py")) << kExchange;
    const UInt16 port = tqtest::FreeTcpPort();
    tqtest::PeerProcess slapd({"slapd", "-f", dir.File("slapd.conf"), "-h",
                               "ldap://127.0.0.1:" + std::to_string(port) + "/", "-d", "0"});
    ASSERT_TRUE(slapd.WaitForTcpPort(port)) << slapd.Output();

    const std::string program =
        "BSND {#1 [60{#3 \"${user}\" [80\"${pass}\"}}\r"
        "LINE BER\r"
        "BRCV {#1 [61{[0A#result \"\" \"\" }} @bad\r"
        "DONE OKAY \"${result}\"\r"
        "@bad\r"
        "DONE DOWN \"undecoded\"";
    for (auto [password, result] : {std::pair<std::string, std::string>{"secret", "0"}, {"wrong", "49"}}) {
        FakeTCPProbeConnection conn;
        conn.Start(program, {{"user", "cn=admin,dc=example,dc=org"}, {"pass", password}});
        conn.Connected();
        EXPECT_EQ(conn.itsLineMode, FakeTCPProbeConnection::kBERElements);
        const std::string reply = tqtest::OracleLine("python3 " + dir.File("exchange.py") + " " +
                                                     std::to_string(port) + " " + tqtest::Hex(conn.itsOutput));
        conn.Data(Unhex(reply));
        EXPECT_EQ(conn.itsDone, 1) << password;
        EXPECT_EQ(conn.itsStatus, FakeTCPProbeConnection::kStatusOkay) << password << " " << reply;
        EXPECT_EQ(conn.itsReason, result) << password << " " << reply;
        conn.Stop();
    }
}

// The cvs client logs in to a pserver "server" that only records the
// scrambled password of its verification request.
const char* kCVSServer = R"(
import os, socket, subprocess, sys
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(1); s.settimeout(20)
port = s.getsockname()[1]
env = dict(os.environ, CVS_PASSFILE=sys.argv[2], HOME=os.path.dirname(sys.argv[2]))
root = ":pserver:u:%s@127.0.0.1:%d/repo" % (sys.argv[1], port)
p = subprocess.Popen(["cvs", "-d", root, "ls"], env=env, stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
c, _ = s.accept(); c.settimeout(20)
data = b""
while data.count(b"\n") < 4:
    chunk = c.recv(4096)
    if not chunk: break
    data += chunk
c.sendall(b"I HATE YOU\n"); c.close(); p.wait()
print(data.split(b"\n")[3].decode("latin-1"))
)";

TEST(TCPScriptPeer, CVSPasswordsAreScrambledAsTheCVSClientDoes) {
    TQ_REQUIRE_TOOL("cvs");
    tqtest::TempDir dir;
    std::ofstream(dir.File("server.py")) << kCVSServer;
    // Every character the scheme covers but ":" and "/", which separate
    // the fields of the root that carries the password to the client.
    const std::string covered = "!\"%&'()*+,-.0123456789;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    for (size_t at = 0; at < covered.size(); at += 20) {
        const std::string password = covered.substr(at, 20);
        std::string quoted;
        for (char c : password) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        const std::string expected =
            tqtest::OracleLine("python3 " + dir.File("server.py") + " '" + quoted + "' " + dir.File("cvspass"));
        FakeTCPProbeConnection conn;
        conn.Start("EXPT \"x\"", {{"p", password}});
        Str255 filled;
        conn.itsScript->FillLine(tqtest::MakeP("${_CVSPASSWORD:${p}}").data(), filled, FALSE);
        EXPECT_EQ(tqtest::P(filled), expected) << password;
        conn.Stop();
    }
}

}  // namespace
