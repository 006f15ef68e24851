// The network namespaces of the Tessnet tests. Every test program enters a
// private namespace of its own (only loopback, brought up) before any test
// runs; nothing a test sends can leave it. Card LANs are further namespaces
// joined to it by veth pairs.
#pragma once

#include <string>

namespace tessnet_test {

// Called first thing in main, while the program has one thread: moves the
// process into a new network namespace and checks that it holds nothing but
// loopback. False (with the reason) when that cannot be done; tests then skip.
bool EnterPrivateNetNs(std::string& why);

// Whether EnterPrivateNetNs succeeded, and why not.
bool InPrivateNetNs();
const std::string& NetNsProblem();

// Runs a shell command; true when it ended with status 0.
bool RunCommand(const std::string& cmd);

}  // namespace tessnet_test
