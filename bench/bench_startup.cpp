// The program's start, as a user meets it: from exec to the main window's
// first paint, offscreen, and the memory the process then holds. Each
// repetition executes this program anew in a child mode that runs the
// program's own start-up (the application, settings, splash, every window
// in its order, the translation), shows the main window and reports through a pipe when it
// first painted and how much memory is resident:
//   - idle, right after the first paint with a new configuration;
//   - "worked", after loading a file of 10,000 used cards and visiting
//     every page once.
// The pages make their frames on their first visit, so the worked run also
// reports the time from a page's choice to its first paint, for the slowest
// page and for all seven together.
// Quote the median of the repetitions.
#include "app/main_form.h"
#include "app/startup.h"
#include "config/file_data.h"
#include "platform/gui/application.h"
#include "platform/gui/widget_access.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr const char* ChildFlag = "--startup-child";

int64_t NowNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    return -1;
}

// Notes the first paint of any widget of the main window.
class TPaintWatch final : public QObject {
public:
    explicit TPaintWatch(QWidget* window)
        : FWindow(window)
    {
        qApp->installEventFilter(this);
    }
    ~TPaintWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!Painted && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window() == FWindow)
                Painted = NowNs();
        }
        return false;
    }
    int64_t Painted { 0 };

private:
    QWidget* FWindow;
};

// Notes the first paint of a widget or any widget inside it.
class TWidgetPaintWatch final : public QObject {
public:
    explicit TWidgetPaintWatch(QWidget* widget)
        : FWidget(widget)
    {
        qApp->installEventFilter(this);
    }
    ~TWidgetPaintWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!Painted && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && (widget == FWidget || FWidget->isAncestorOf(widget)))
                Painted = NowNs();
        }
        return false;
    }
    int64_t Painted { 0 };

private:
    QWidget* FWidget;
};

// The child: starts the program, reports "paint-ns idle-KiB worked-KiB
// visits-ns slowest-visit-ns".
int RunChild(int fd, const char* cardsFile)
{
    TProgramStart start;
    StartProgram(start);
    TPaintWatch watch(WidgetOf(MainForm));
    MainForm->Show();
    while (!watch.Painted)
        Application->HandleMessage();
    Application->ProcessMessages();
    int64_t idle = ResidentKiB();
    int64_t worked = -1, visits = 0, slowest = 0;
    if (cardsFile && *cardsFile) {
        if (!FileData->LoadFromFile(cardsFile))
            return 2;
        MainForm->RefreshEditForms();
        for (int kind = ekCards; kind <= ekOperators; ++kind) {
            TWidgetPaintWatch page(WidgetOf(MainForm->GetEditorPage(static_cast<TEditorKind>(kind))));
            int64_t chosen = NowNs();
            MainForm->ChoosePage(static_cast<TEditorKind>(kind));
            while (!page.Painted)
                Application->HandleMessage();
            visits += page.Painted - chosen;
            slowest = std::max(slowest, page.Painted - chosen);
            Application->ProcessMessages();
        }
        worked = ResidentKiB();
    }
    std::string report = std::to_string(watch.Painted) + " " + std::to_string(idle) + " " + std::to_string(worked)
        + " " + std::to_string(visits) + " " + std::to_string(slowest);
    if (write(fd, report.data(), report.size()) != static_cast<ssize_t>(report.size()))
        return 3;
    close(fd);
    // The windows are left to the process's end, as the program does.
    std::_Exit(0);
}

struct TChildReport {
    int64_t StartNs { 0 }, PaintNs { 0 }, IdleKiB { 0 }, WorkedKiB { 0 }, VisitsNs { 0 }, SlowestVisitNs { 0 };
};

bool RunOnce(const std::string& cardsFile, TChildReport& report)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    report.StartNs = NowNs();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        execl("/proc/self/exe", "bench_startup", ChildFlag, fd.c_str(), cardsFile.c_str(), nullptr);
        _exit(127);
    }
    close(fds[1]);
    char buffer[128] {};
    size_t used = 0;
    for (ssize_t n; (n = read(fds[0], buffer + used, sizeof buffer - 1 - used)) > 0;)
        used += static_cast<size_t>(n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return std::sscanf(buffer, "%ld %ld %ld %ld %ld", &report.PaintNs, &report.IdleKiB, &report.WorkedKiB,
               &report.VisitsNs, &report.SlowestVisitNs)
        == 5
        && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A private settings store and a file of 10,000 used cards with names.
struct TRig {
    TRig()
    {
        std::string base = "/tmp/bench-startup-" + std::to_string(getpid());
        Registry = base + ".ini";
        Cards = base + ".vsk";
        setenv("VESKCFG_REGISTRY", Registry.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        TFileData data(nullptr);
        for (uint32_t id = 1; id <= CardCount; ++id) {
            TCardsCacheItem* card = data.FCards->Find(id);
            card->SetUsed(true);
            card->FNumber = 1000000 + id;
            card->FName = "Держатель " + std::to_string(id);
        }
        data.SaveToFile(Cards);
    }
    ~TRig()
    {
        std::remove(Registry.c_str());
        std::remove(Cards.c_str());
    }
    std::string Registry, Cards;
};

void Measure(benchmark::State& state, bool worked)
{
    static TRig rig;
    for (auto _ : state) {
        TChildReport report;
        if (!RunOnce(worked ? rig.Cards : std::string(), report)) {
            state.SkipWithError("the child start-up failed");
            return;
        }
        state.SetIterationTime(static_cast<double>(report.PaintNs - report.StartNs) / 1e9);
        state.counters["idle_MiB"] = static_cast<double>(report.IdleKiB) / 1024.0;
        if (worked) {
            state.counters["worked_MiB"] = static_cast<double>(report.WorkedKiB) / 1024.0;
            state.counters["visits_ms"] = static_cast<double>(report.VisitsNs) / 1e6;
            state.counters["slowest_visit_ms"] = static_cast<double>(report.SlowestVisitNs) / 1e6;
        }
    }
}

void BM_StartToFirstPaint(benchmark::State& state) { Measure(state, false); }
void BM_StartThen10000CardsAndEveryPage(benchmark::State& state) { Measure(state, true); }

}

BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Iterations(1)->Repetitions(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartThen10000CardsAndEveryPage)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], ChildFlag) == 0)
        return RunChild(std::atoi(argv[2]), argc >= 4 ? argv[3] : nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
