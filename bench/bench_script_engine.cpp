// The script interpreter against other small interpreters, on the same four
// programs (script_workloads/): the sum of i mod 100 for i = 1..10^7,
// recursive fib(25) and fib(30), appending "x" to a string 100,000 times and
// the sum of the lengths of IntToStr(i) for i = 1..10^6.
//
// Our engine runs each in PascalScript and in JScript inside this process:
// the time is that of compiling and running the program in a fresh script.
// The appends run in every language of the engine, each in a process of its
// own started for it, so that no earlier run has warmed the allocator; the
// summary sets each beside the PascalScript run, whose variable is a String.
// The comparators (lua5.4, duk, mujs, python3) run each as a whole process,
// start-up included; one that is not installed is skipped with a note.
// Every program prints its result; after the runs a table gives each time
// beside lua5.4's, and the bench fails when two results of one workload
// differ. The times compared are processor times (user and system), which
// other work on the machine barely changes; wall times stand beside them.
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/system/sys_functions.h"

#include "platform/variant/variant_ops.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct TWorkload {
    const char* Name; // the file name of its programs, without extension
    const char* Title;
};

const std::vector<TWorkload> kWorkloads = {
    { "sum_mod", "sum of i mod 100, i = 1..10^7" },
    { "fib25", "fib(25), recursive" },
    { "fib30", "fib(30), recursive" },
    { "append", "append \"x\" 100,000 times" },
    { "digits", "sum of Length(IntToStr(i)), i = 1..10^6" },
};

struct TRunner {
    const char* Name;
    const char* Extension;
    const char* Language; // our engine's, or nullptr for a comparator
    const char* Program; // a comparator's executable
};

const std::vector<TRunner> kRunners = {
    { "PascalScript", "pas", "PascalScript", nullptr },
    { "JScript", "jscript", "JScript", nullptr },
    { "C++Script", "cppscript", "C++Script", nullptr },
    { "BasicScript", "basic", "BasicScript", nullptr },
    { "lua5.4", "lua", nullptr, "/usr/bin/lua5.4" },
    { "duk", "js", nullptr, "/usr/bin/duk" },
    { "mujs", "js", nullptr, "/usr/bin/mujs" },
    { "python3", "py", nullptr, "/usr/bin/python3" },
};

constexpr const char* kReference = "lua5.4";

struct TOutcome {
    double Seconds { 0 }; // processor time
    double WallSeconds { 0 };
    std::string Output;
    bool Failed { false };
};

// (workload, runner) -> what the run gave.
std::map<std::pair<std::string, std::string>, TOutcome>& Outcomes()
{
    static std::map<std::pair<std::string, std::string>, TOutcome> outcomes;
    return outcomes;
}

double ProcessSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double Seconds(const timeval& tv)
{
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Compiles and runs the program in a fresh script whose host gives it a
// Print procedure; the printed lines are the output.
TOutcome RunInEngine(const std::string& language, const std::string& text)
{
    TOutcome outcome;
    TvsScript script(nullptr);
    script.AddRTTI();
    script.AddMethod("procedure Print(value: Variant)",
                     [&outcome](TObject*, const TClassRef&, const std::string&, TvsMethodHelper& caller) {
                         outcome.Output += VarToStr(caller.GetVParam(0)) + "\n";
                         return Null();
                     });
    script.SetSyntaxType(language);
    script.GetLines().SetText(text);
    auto start = std::chrono::steady_clock::now();
    double cpuStart = ProcessSeconds();
    if (!script.Compile()) {
        outcome.Output = "compile error: " + script.GetErrorMsg() + " at " + script.GetErrorPos();
        outcome.Failed = true;
        return outcome;
    }
    try {
        script.Execute();
    } catch (const Exception& e) {
        outcome.Output += "run-time error: " + e.Message();
        outcome.Failed = true;
    }
    outcome.Seconds = ProcessSeconds() - cpuStart;
    outcome.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

// RunInEngine in a child process of its own: what it gave comes back
// through a pipe as the times, the failure flag and the output.
// Seconds as text that reads back the same whatever the system's locale.
std::string SecondsText(double seconds)
{
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, seconds).ptr);
}

TOutcome RunInFreshProcess(const std::string& language, const std::string& text)
{
    TOutcome outcome;
    int fds[2];
    if (pipe(fds) != 0) {
        outcome.Failed = true;
        return outcome;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        TOutcome child = RunInEngine(language, text);
        std::string message = SecondsText(child.Seconds) + " " + SecondsText(child.WallSeconds) + " " +
                              (child.Failed ? "1" : "0") + "\n" + child.Output;
        for (size_t done = 0; done < message.size();) {
            ssize_t n = write(fds[1], message.data() + done, message.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string message;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // "seconds wall-seconds failed\n" and then the child's output.
    int failed = 1;
    const char* at = message.data();
    const char* end = message.data() + message.size();
    at = std::from_chars(at, end, outcome.Seconds).ptr;
    at = std::from_chars(at + (at < end), end, outcome.WallSeconds).ptr;
    at = std::from_chars(at + (at < end), end, failed).ptr;
    if (at < end)
        outcome.Output.assign(at + 1, end);
    outcome.Failed = pid < 0 || failed != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    return outcome;
}

// Runs the comparator on the file as a whole process and reads what it
// prints; the times are the child's own and from the fork to its end.
TOutcome RunProcess(const char* program, const std::string& path)
{
    TOutcome outcome;
    int fds[2];
    if (pipe(fds) != 0) {
        outcome.Failed = true;
        return outcome;
    }
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(program, program, path.c_str(), nullptr);
        _exit(127);
    }
    close(fds[1]);
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        outcome.Output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    outcome.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.Seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    outcome.Failed = pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    return outcome;
}

// The file of a workload's program in a runner's language.
std::string WorkloadPath(const TWorkload& workload, const TRunner& runner)
{
    std::string path = VESK_SCRIPT_WORKLOADS;
    path.append("/").append(workload.Name).append(".").append(runner.Extension);
    return path;
}

void RunOne(benchmark::State& state, const TWorkload& workload, const TRunner& runner)
{
    const std::string path = WorkloadPath(workload, runner);
    for (auto _ : state) {
        const bool fresh = std::string(workload.Name) == "append";
        TOutcome outcome = !runner.Language ? RunProcess(runner.Program, path)
                           : fresh          ? RunInFreshProcess(runner.Language, ReadFile(path))
                                            : RunInEngine(runner.Language, ReadFile(path));
        outcome.Output = Trimmed(outcome.Output);
        Outcomes()[{ workload.Name, runner.Name }] = outcome;
        if (outcome.Failed) {
            state.SkipWithError((std::string(runner.Name) + " failed: " + outcome.Output).c_str());
            break;
        }
        state.SetIterationTime(outcome.Seconds);
        state.SetLabel(outcome.Output);
    }
}

std::string Fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The table of times and ratios; false when the results of a workload
// disagree or a run failed.
bool Summarise()
{
    bool agreed = true;
    std::printf("\n%-42s %-13s %10s %9s %10s  %s\n", "workload", "runner", "cpu, ms", "/ lua5.4", "wall, ms", "result");
    for (const TWorkload& workload : kWorkloads) {
        const TOutcome* reference = nullptr;
        auto found = Outcomes().find({ workload.Name, kReference });
        if (found != Outcomes().end() && !found->second.Failed)
            reference = &found->second;
        std::string expected;
        for (const TRunner& runner : kRunners) {
            auto it = Outcomes().find({ workload.Name, runner.Name });
            if (it == Outcomes().end())
                continue;
            const TOutcome& outcome = it->second;
            std::string ratio = reference && !outcome.Failed ? Fixed(outcome.Seconds / reference->Seconds, 2) + "x" : "-";
            std::printf("%-42s %-13s %10s %9s %10s  %s\n", workload.Title, runner.Name,
                        outcome.Failed ? "failed" : Fixed(outcome.Seconds * 1000, 1).c_str(), ratio.c_str(),
                        Fixed(outcome.WallSeconds * 1000, 1).c_str(), outcome.Output.c_str());
            if (outcome.Failed) {
                agreed = false;
                continue;
            }
            if (expected.empty())
                expected = outcome.Output;
            else if (outcome.Output != expected) {
                std::printf("  results disagree: %s printed %s, expected %s\n", runner.Name, outcome.Output.c_str(),
                            expected.c_str());
                agreed = false;
            }
        }
    }
    // The figures to reach: PascalScript within 5x of lua5.4 and faster
    // than duk and mujs on the loop and on fib(30).
    std::printf("\n");
    for (const char* name : { "sum_mod", "fib30" }) {
        auto time = [&](const char* runner) -> double {
            auto it = Outcomes().find({ name, runner });
            return it == Outcomes().end() || it->second.Failed ? -1 : it->second.Seconds;
        };
        double ours = time("PascalScript");
        if (ours < 0)
            continue;
        std::string line = std::string(name) + ": PascalScript";
        if (double lua = time("lua5.4"); lua > 0)
            line += std::string(" ") + Fixed(ours / lua, 2) + "x lua5.4 (within 5x: " + (ours <= 5 * lua ? "yes" : "no") + ")";
        for (const char* other : { "duk", "mujs", "python3" })
            if (double t = time(other); t > 0)
                line += std::string(", ") + Fixed(ours / t, 2) + "x " + other + (ours < t ? " (faster)" : " (slower)");
        std::printf("%s\n", line.c_str());
    }
    // Appends in each language against the String variable's.
    auto appendTime = [](const char* runner) -> double {
        auto it = Outcomes().find({ "append", runner });
        return it == Outcomes().end() || it->second.Failed ? -1 : it->second.Seconds;
    };
    if (double reference = appendTime("PascalScript"); reference > 0) {
        std::string line = "append, each in a fresh process, against PascalScript's String:";
        for (const char* runner : { "JScript", "C++Script", "BasicScript" })
            if (double t = appendTime(runner); t > 0)
                line += std::string(" ") + runner + " " + Fixed(t / reference, 2) + "x (within 3x: " +
                        (t <= 3 * reference ? "yes" : "no") + ")";
        std::printf("%s\n", line.c_str());
    }
    return agreed;
}

} // namespace

int main(int argc, char** argv)
{
    vsRegisterSysFunctions();
    benchmark::Initialize(&argc, argv);
    for (const TRunner& runner : kRunners) {
        if (!runner.Language && access(runner.Program, X_OK) != 0) {
            std::printf("note: %s is not installed (make bench installs it); its runs are skipped\n", runner.Program);
            continue;
        }
        for (const TWorkload& workload : kWorkloads) {
            // A language of the engine may have only some of the programs.
            const std::string path = WorkloadPath(workload, runner);
            if (access(path.c_str(), R_OK) != 0)
                continue;
            std::string name = std::string("BM_Script/") + workload.Name + "/" + runner.Name;
            benchmark::RegisterBenchmark(name.c_str(), [&workload, &runner](benchmark::State& state) {
                RunOne(state, workload, runner);
            })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return Summarise() ? 0 : 1;
}
