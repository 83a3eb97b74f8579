// Start-up to first paint, and peak memory, of the installer window against two floors measured
// in the same run: the window's own texts drawn by one painter (what any window showing this
// content must pay), and a bare window of the same size that draws nothing.
// Usage: bench_startup RUNS BIN_DIR

#include "Stats.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    double seconds = 0;
    double peakMiB = 0;
    std::string line;
};

// Starts the program, waits for its "painted" line and its end.
Run measure(const std::string &program, const std::string &argument)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(2);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        // The platform's warnings would only interleave with the figures.
        if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0)
            dup2(quiet, STDERR_FILENO);
        execl(program.c_str(), program.c_str(), argument.empty() ? nullptr : argument.c_str(),
              nullptr);
        _exit(127);
    }
    close(pipeEnds[1]);
    Run run;
    char c;
    while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
        run.line += c;
    run.seconds = secondsSince(start);
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || run.line.rfind("painted ", 0) != 0) {
        std::fprintf(stderr, "%s did not paint (status %d)\n", program.c_str(), status);
        std::exit(1);
    }
#ifdef __APPLE__
    run.peakMiB = double(usage.ru_maxrss) / (1024.0 * 1024.0); // bytes there
#else
    run.peakMiB = double(usage.ru_maxrss) / 1024.0; // KiB on Linux
#endif
    return run;
}

struct Figures {
    std::vector<double> milliseconds, mebibytes;
    void add(const Run &run)
    {
        milliseconds.push_back(run.seconds * 1000);
        mebibytes.push_back(run.peakMiB);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    const std::string bin = argc > 2 ? argv[2] : ".";
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // One untimed run of each warms the disk cache; then they alternate.
    const std::string size = measure(bin + "/first_paint_installer", "").line.substr(8);
    measure(bin + "/first_paint_text", size);
    measure(bin + "/first_paint_bare", size);
    Figures window, texts, bare;
    for (int i = 0; i < runs; ++i) {
        window.add(measure(bin + "/first_paint_installer", ""));
        texts.add(measure(bin + "/first_paint_text", size));
        bare.add(measure(bin + "/first_paint_bare", size));
    }
    const double t = median(window.milliseconds), tt = median(texts.milliseconds),
                 tb = median(bare.milliseconds);
    const double m = median(window.mebibytes), mt = median(texts.mebibytes),
                 mb = median(bare.mebibytes);
    std::printf("%-34s %10.1f ms %10.1f ms %7.2f   goal <= 1.10\n",
                ("start-up (" + size + "), vs its texts").c_str(), t, tt, t / tt);
    std::printf("%-34s %10.1f ms %10.1f ms %7.2f\n", "start-up, vs a bare window", t, tb, t / tb);
    std::printf("%-34s %9.1f MiB %9.1f MiB %7.2f   goal <= 1.10\n", "peak memory, vs its texts", m,
                mt, m / mt);
    std::printf("%-34s %9.1f MiB %9.1f MiB %7.2f\n", "peak memory, vs a bare window", m, mb,
                m / mb);
}
