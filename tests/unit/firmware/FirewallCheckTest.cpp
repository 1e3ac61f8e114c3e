/*
 * Runs FirewallOutputActive over pairs of outputs, the first from ufw and the second from
 * firewalld, and expects true when either tool reports itself on. The near misses matter:
 * "inactive" contains "active", and "not running" contains "running".
 */
#include <gtest/gtest.h>

#include "firmware/FirewallCheck.h"

TEST(FirewallCheck, ActiveOnlyWhenAToolSaysSo)
{
    struct Case {
        const char* ufw;
        const char* fwcmd;
        bool active;
    };
    const Case cases[] = {
        {"", "", false},                                  // neither tool installed
        {"Status: active\n\nTo Action From\n", "", true}, // ufw on
        {"Status: inactive\n", "", false},
        {"", "running\n", true}, // firewalld on
        {"", "not running\n", false},
        {"ERROR: You need to be root to run this script\n", "", false},
        {"Status: inactive\n", "running\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirewallOutputActive(c.ufw, c.fwcmd), c.active) << c.ufw << "|" << c.fwcmd;
}
