// Start-up to first paint, and peak memory, of the installer window against a bare Qt program
// that shows an empty widget of the same size. Usage: bench_startup RUNS BIN_DIR

#include "Stats.h"

#include <cstdio>
#include <cstdlib>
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
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    const std::string bin = argc > 2 ? argv[2] : ".";
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // One untimed run of each warms the disk cache; then they alternate.
    const std::string size = measure(bin + "/first_paint_installer", "").line.substr(8);
    measure(bin + "/first_paint_bare", size);
    std::vector<double> appTime, bareTime, appMemory, bareMemory;
    for (int i = 0; i < runs; ++i) {
        const Run app = measure(bin + "/first_paint_installer", "");
        const Run bare = measure(bin + "/first_paint_bare", size);
        appTime.push_back(app.seconds * 1000);
        bareTime.push_back(bare.seconds * 1000);
        appMemory.push_back(app.peakMiB);
        bareMemory.push_back(bare.peakMiB);
    }
    const double t = median(appTime), tf = median(bareTime);
    const double m = median(appMemory), mf = median(bareMemory);
    std::printf("%-34s %10.1f ms %10.1f ms %7.2f   goal <= 1.15\n",
                ("start-up to first paint (" + size + ")").c_str(), t, tf, t / tf);
    std::printf("%-34s %9.1f MiB %9.1f MiB %7.2f   goal <= 1.10\n", "peak memory (max RSS)", m, mf,
                m / mf);
}
