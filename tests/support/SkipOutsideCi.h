#pragma once

#include <QTest>

// Skips the test with `reason` where the machine cannot run it; in CI, where it must run, fails.
#define SKIP_OUTSIDE_CI(reason)                                                                    \
    do {                                                                                           \
        if (qEnvironmentVariableIsSet("CI"))                                                       \
            QFAIL(reason);                                                                         \
        QSKIP(reason);                                                                             \
    } while (false)
