// The script interpreter against other small interpreters, on the same
// programs (script_workloads/): loops of integer arithmetic, recursive calls,
// text built by appends and from pieces cut out with Copy and Pos, a text
// walked character by character, an array of 10^6 integers filled and summed,
// and a string list filled and sorted.
//
// Every run is a process of its own, so that no earlier run has warmed the
// allocator or the caches: our engine compiles and runs the program in a
// fork of this process (the time is that of compiling and running it), a
// comparator (lua5.4, duk, mujs, python3) runs as a whole process, start-up
// included; one that is not installed is skipped with a note. The runs go
// round by round, each round every workload in every runner, so that what
// else the machine does falls on both sides of a ratio alike; the table
// gives each pair's median over the rounds (--runs=N, 3 by default); a run
// past --limit=S seconds of processor time (300) is stopped. The
// times compared are processor times (user and system); wall times stand
// beside them. Ratios mean most when the whole bench runs on one core:
//   taskset -c 3 build/bench/bench_script_engine --runs=5
// Every program prints its result, and the bench fails when two results of
// one workload differ. The goal it reports: PascalScript and JScript each
// within 2x of lua5.4 on every workload.
#include "report/script/bridges/class_library.h"
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/system/sys_functions.h"

#include "platform/variant/variant_ops.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <sched.h>
#include <string>
#include <string_view>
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
    { "arrsum", "fill and sum an array of 10^6 integers" },
    { "strbuild", "a text of 10^5 items cut with Copy, Pos" },
    { "charwalk", "s[i], Copy(s, i, 1) over 10^5 characters" },
    { "slsort", "10^5 string list adds, then Sort" },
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
// The runners the goal is set for, and the goal: each within this factor
// of the reference on every workload.
constexpr const char* kGoalRunners[] = { "PascalScript", "JScript" };
constexpr double kGoalFactor = 2.0;
constexpr int kDefaultRuns = 3;
// A run that takes more processor time than this is stopped and counted as
// failed (--limit=S changes it): a quadratic loop would otherwise hold the
// bench for hours.
constexpr int kDefaultLimitSeconds = 300;
int gLimitSeconds = kDefaultLimitSeconds;

// In a child process before it runs: the processor time it may take.
void LimitChild()
{
    rlimit limit {};
    limit.rlim_cur = static_cast<rlim_t>(gLimitSeconds);
    limit.rlim_max = static_cast<rlim_t>(gLimitSeconds) + 1;
    setrlimit(RLIMIT_CPU, &limit);
}

struct TOutcome {
    double Seconds { 0 }; // processor time
    double WallSeconds { 0 };
    std::string Output;
    bool Failed { false };
};

// (workload, runner) -> what each round's run gave.
std::map<std::pair<std::string, std::string>, std::vector<TOutcome>>& Outcomes()
{
    static std::map<std::pair<std::string, std::string>, std::vector<TOutcome>> outcomes;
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

// Seconds as text that reads back the same whatever the system's locale.
std::string SecondsText(double seconds)
{
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, seconds).ptr);
}

// A child stopped at its time limit says so in place of its output.
void NoteStopped(int status, TOutcome& outcome)
{
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        outcome.Output = "stopped at the limit of " + std::to_string(gLimitSeconds) + " s";
}

// RunInEngine in a child process of its own: what it gave comes back
// through a pipe as the times, the failure flag and the output.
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
        LimitChild();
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
    NoteStopped(status, outcome);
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
        LimitChild();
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
    NoteStopped(status, outcome);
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
        TOutcome outcome = runner.Language ? RunInFreshProcess(runner.Language, ReadFile(path))
                                           : RunProcess(runner.Program, path);
        outcome.Output = Trimmed(outcome.Output);
        Outcomes()[{ workload.Name, runner.Name }].push_back(outcome);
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

// The pair's median over its rounds; Failed when any round failed (its
// output is then that round's).
TOutcome Median(const std::vector<TOutcome>& runs)
{
    for (const TOutcome& run : runs)
        if (run.Failed)
            return run;
    std::vector<double> cpu, wall;
    for (const TOutcome& run : runs) {
        cpu.push_back(run.Seconds);
        wall.push_back(run.WallSeconds);
    }
    auto middle = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    TOutcome median = runs.front();
    median.Seconds = middle(cpu);
    median.WallSeconds = middle(wall);
    return median;
}

// The median of every pair that ran, by (workload, runner).
std::map<std::pair<std::string, std::string>, TOutcome> Medians()
{
    std::map<std::pair<std::string, std::string>, TOutcome> medians;
    for (const auto& [key, runs] : Outcomes())
        if (!runs.empty())
            medians[key] = Median(runs);
    return medians;
}

std::string LoadText()
{
    double load[3] {};
    if (getloadavg(load, 3) != 3)
        return "unknown";
    return Fixed(load[0], 2) + " " + Fixed(load[1], 2) + " " + Fixed(load[2], 2);
}

// The table of medians and ratios; false when the results of a workload
// disagree or a run failed.
bool Summarise(int runs)
{
    const auto medians = Medians();
    auto find = [&medians](const char* workload, const char* runner) -> const TOutcome* {
        auto it = medians.find({ workload, runner });
        return it == medians.end() || it->second.Failed ? nullptr : &it->second;
    };
    bool agreed = true;
    std::printf("\nmedians of %d run(s), each a fresh process; load average at the end: %s\n", runs, LoadText().c_str());
    std::printf("%-42s %-13s %10s %9s %10s  %s\n", "workload", "runner", "cpu, ms", "/ lua5.4", "wall, ms", "result");
    for (const TWorkload& workload : kWorkloads) {
        const TOutcome* reference = find(workload.Name, kReference);
        std::string expected;
        for (const TRunner& runner : kRunners) {
            auto it = medians.find({ workload.Name, runner.Name });
            if (it == medians.end())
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
    // The goal, workload by workload.
    std::printf("\n%-10s", "goal");
    for (const char* runner : kGoalRunners)
        std::printf(" %14s", (std::string(runner) + " / lua").c_str());
    std::printf("  within %.0fx\n", kGoalFactor);
    bool allWithin = true;
    for (const TWorkload& workload : kWorkloads) {
        const TOutcome* reference = find(workload.Name, kReference);
        if (!reference)
            continue;
        std::printf("%-10s", workload.Name);
        bool within = true;
        for (const char* runner : kGoalRunners) {
            const TOutcome* ours = find(workload.Name, runner);
            if (!ours) {
                std::printf(" %14s", "-");
                within = false;
                continue;
            }
            double ratio = ours->Seconds / reference->Seconds;
            std::printf(" %13sx", Fixed(ratio, 2).c_str());
            within = within && ratio <= kGoalFactor;
        }
        std::printf("  %s\n", within ? "yes" : "no");
        allWithin = allWithin && within;
    }
    std::printf("every workload within %.0fx of lua5.4: %s\n", kGoalFactor, allWithin ? "yes" : "no");
    // Appends in each language against the String variable's.
    auto appendTime = [&find](const char* runner) -> double {
        const TOutcome* outcome = find("append", runner);
        return outcome ? outcome->Seconds : -1;
    };
    if (double reference = appendTime("PascalScript"); reference > 0) {
        std::string line = "append, against PascalScript's String:";
        for (const char* runner : { "JScript", "C++Script", "BasicScript" })
            if (double t = appendTime(runner); t > 0)
                line += std::string(" ") + runner + " " + Fixed(t / reference, 2) + "x (within 3x: " +
                        (t <= 3 * reference ? "yes" : "no") + ")";
        std::printf("%s\n", line.c_str());
    }
    return agreed;
}

// "--name=N" taken out of the arguments; fallback when it is absent or not
// a positive number.
int TakeCount(int& argc, char** argv, std::string_view name, int fallback)
{
    int value = fallback;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (i > 0 && arg.starts_with(name)) {
            int n = 0;
            auto [end, error] = std::from_chars(arg.data() + name.size(), arg.data() + arg.size(), n);
            if (error == std::errc() && end == arg.data() + arg.size() && n > 0)
                value = n;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    return value;
}

// How many processors the bench may run on: ratios taken on one core are
// the ones to compare.
int AllowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    // The class library too: the string list workload needs TStringList.
    vsRegisterSysFunctions();
    vsRegisterClassLibrary();
    const int runs = TakeCount(argc, argv, "--runs=", kDefaultRuns);
    gLimitSeconds = TakeCount(argc, argv, "--limit=", kDefaultLimitSeconds);
    benchmark::Initialize(&argc, argv);
    const int cpus = AllowedCpus();
    std::printf("runs: %d; limit: %d s a run; processors allowed: %d%s; load average: %s\n", runs, gLimitSeconds, cpus,
                cpus == 1 ? "" : " (pin it for ratios: taskset -c N ...)", LoadText().c_str());
    std::vector<const TRunner*> runners;
    for (const TRunner& runner : kRunners) {
        if (!runner.Language && access(runner.Program, X_OK) != 0) {
            std::printf("note: %s is not installed (make bench installs it); its runs are skipped\n", runner.Program);
            continue;
        }
        runners.push_back(&runner);
    }
    for (int round = 1; round <= runs; ++round)
        for (const TWorkload& workload : kWorkloads)
            for (const TRunner* runner : runners) {
                // A language of the engine may have only some of the programs.
                const std::string path = WorkloadPath(workload, *runner);
                if (access(path.c_str(), R_OK) != 0)
                    continue;
                std::string name = std::string("BM_Script/") + workload.Name + "/" + runner->Name + "/round:" +
                                   std::to_string(round);
                benchmark::RegisterBenchmark(name.c_str(), [&workload, runner](benchmark::State& state) {
                    RunOne(state, workload, *runner);
                })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
            }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return Summarise(runs) ? 0 : 1;
}
