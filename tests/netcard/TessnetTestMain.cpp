// main of the Tessnet test programs: the private network namespace comes
// first, before GoogleTest or any test makes a thread or a socket. Without
// it every test is skipped: a program that links Tessnet never runs on the
// machine's own adapters.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

#include "NetNamespace.h"

namespace {
class CNetNsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!tessnet_test::InPrivateNetNs())
            GTEST_SKIP() << "no private network namespace (" << tessnet_test::NetNsProblem()
                         << "); Tessnet tests run only inside a namespace of their own";
    }
};
}  // namespace

int main(int argc, char** argv)
{
    std::string why;
    if (!tessnet_test::EnterPrivateNetNs(why))
        std::fprintf(stderr, "Tessnet tests: no private network namespace (%s); all tests are skipped\n", why.c_str());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new CNetNsEnvironment);  // gtest owns it
    return RUN_ALL_TESTS();
}
