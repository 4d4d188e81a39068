#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

// Every test process gets offscreen windows and a registry file of its own,
// so that tests never touch the user's settings or each other's.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string dir = "/tmp/veskcfg-test-XXXXXX";
    if (mkdtemp(dir.data()))
        setenv("VESKCFG_REGISTRY", (dir + "/registry.ini").c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::string cleanup = "rm -rf '" + dir + "'";
    if (std::system(cleanup.c_str()) != 0)
        return rc;
    return rc;
}
