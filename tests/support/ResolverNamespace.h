// A test program's own view of the system's resolver: once per process,
// before the first lookup (the resolver reads nsswitch.conf once) and
// before any thread starts, the process enters a mount and network
// namespace of its own with loopback up, and the test's hosts file,
// resolv.conf and nsswitch.conf are bind-mounted over the system's. Name
// servers the test starts on 127.0.0.1 are then the only ones the
// system's resolver asks. Install it as a global test environment; the
// test files of one program may each install one with the same three
// texts (only the first enters the namespace; other texts fail).
#pragma once

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "TestSupport.h"

namespace tqtest {

class ResolverNamespace : public testing::Environment {
public:
    ResolverNamespace(std::string hosts, std::string resolvConf, std::string nsswitch)
        : itsHosts(std::move(hosts)), itsResolvConf(std::move(resolvConf)), itsNsswitch(std::move(nsswitch)) {}
    void SetUp() override {
        static std::string entered;
        const std::string texts = itsHosts + '\0' + itsResolvConf + '\0' + itsNsswitch;
        if (!entered.empty()) {
            EXPECT_EQ(texts, entered) << "one program, one view of the resolver";
            return;
        }
        entered = texts;
        ASSERT_EQ(unshare(CLONE_NEWNS | CLONE_NEWNET), 0) << strerror(errno);
        ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << strerror(errno);
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        ifreq ifr{};
        std::strcpy(ifr.ifr_name, "lo");
        ASSERT_EQ(ioctl(s, SIOCGIFFLAGS, &ifr), 0);
        ifr.ifr_flags |= IFF_UP;
        ASSERT_EQ(ioctl(s, SIOCSIFFLAGS, &ifr), 0);
        close(s);
        itsDir = std::make_unique<TempDir>();
        Bind("hosts", itsHosts);
        Bind("resolv.conf", itsResolvConf);
        Bind("nsswitch.conf", itsNsswitch);
    }
    void TearDown() override { itsDir.reset(); }

private:
    void Bind(const std::string& name, const std::string& text) {
        WriteFileBytes(itsDir->File(name), text);
        const std::string target = "/etc/" + name;
        ASSERT_EQ(mount(itsDir->File(name).c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0)
            << target << ": " << strerror(errno);
    }
    std::string itsHosts, itsResolvConf, itsNsswitch;
    std::unique_ptr<TempDir> itsDir;
};

}  // namespace tqtest
