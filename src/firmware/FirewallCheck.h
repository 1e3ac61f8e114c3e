#pragma once
#include <QString>

// Whether a host firewall would drop the upgrade's datagrams: `ufw status` reporting
// "Status: active" or `firewall-cmd --state` reporting "running". A tool that is not
// installed (or does not answer) counts as no firewall.
bool FirewallOutputActive(const QString& ufwOutput, const QString& firewallCmdOutput);
// Runs both tools (each bounded to a few seconds) and judges their output.
bool IsFirewallActive();
