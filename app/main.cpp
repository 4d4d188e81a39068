#include "app/version.h"

#include <cstdio>

int main()
{
    std::printf("veskcfg %s\n", VESKCFG_VERSION);
    return 0;
}
