#pragma once

// The short mode of every benchmark, and how each one ends. CI runs every
// benchmark once with --short (or MC_BENCH_SHORT=1), after the tests: a few
// seconds each, so that a benchmark that no longer builds, no longer runs or
// no longer completes its measurement is noticed the day it breaks. The
// figures of a short run are printed like any others but mean little; no
// timing is judged.

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// True when the run is short: --short among the arguments, or MC_BENCH_SHORT
// set to anything but 0.
inline bool shortMode(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0)
            return true;
    }
    const char *env = std::getenv("MC_BENCH_SHORT");
    return env && *env && std::strcmp(env, "0") != 0;
}

// The last line of every benchmark and its exit code: "measurement complete"
// and 0 when every figure was measured, otherwise "measurement incomplete"
// and 1 (scripts/bench-short looks for both).
inline int finish(bool complete)
{
    std::printf("measurement %s\n", complete ? "complete" : "incomplete");
    std::fflush(stdout);
    return complete ? 0 : 1;
}

// The last line and exit code of a benchmark that cannot run on this
// machine at all (no network namespace, for one): "measurement skipped"
// with the reason, and 0. scripts/bench-short names it but lets it pass.
inline int skip(const char *reason)
{
    std::printf("measurement skipped: %s\n", reason);
    std::fflush(stdout);
    return 0;
}

} // namespace bench
