#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Every test process gets offscreen windows and a registry file of its own,
// so that tests never touch the user's settings or each other's. It follows
// the system's locale (LANG, LC_ALL) from the start, as the program does once
// its application object exists, so that a suite run under a locale with a
// decimal comma shows what depends on it.
int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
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
