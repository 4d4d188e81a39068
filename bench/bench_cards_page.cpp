// The cards page over a full configuration (10,000 cells, every one used
// with its own number): the paths a user repeats. A page change applies the
// ten frames (each checking its number against every card) and re-binds and
// reloads them; a search walks the cells; a keystroke in a frame only marks
// the page pending.
#include "app/cards_edit_form.h"
#include "config/file_data.h"
#include "platform/gui/application.h"
#include "tests/support/fake_dialogs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class TPrivateRegistry {
public:
    TPrivateRegistry()
        : FPath("/tmp/bench-cards-" + std::to_string(getpid()) + ".ini")
    {
        setenv("VESKCFG_REGISTRY", FPath.c_str(), 1);
    }
    ~TPrivateRegistry() { std::remove(FPath.c_str()); }

private:
    std::string FPath;
};

struct TPageRig {
    TPageRig()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        InitApplication();
        for (uint32_t id = 1; id <= CardCount; ++id) {
            TCardsCacheItem* c = Data.FCards->Find(id);
            c->SetUsed(true);
            c->FNumber = 1000000 + id;
            c->FName = "Держатель " + std::to_string(id);
        }
        Page = std::make_unique<TCardsEditForm>(nullptr, &Data);
        Page->SetBounds(0, 0, 623, 566);
        Page->Show();
    }

    TPrivateRegistry Registry;
    TScriptedDialogs Dialogs;
    TFileData Data { nullptr };
    std::unique_ptr<TCardsEditForm> Page;
};

void BM_NextPage(benchmark::State& state)
{
    TPageRig rig;
    for (auto _ : state) {
        if (rig.Page->FPage >= rig.Page->GetPageCount() - 1) {
            rig.Page->FPage = 0;
            rig.Page->ShowPage();
        }
        rig.Page->bNextPageClick(nullptr);
    }
}
BENCHMARK(BM_NextPage)->Unit(benchmark::kMillisecond);

void BM_SearchLastCard(benchmark::State& state)
{
    TPageRig rig;
    rig.Page->Edit1->SetText(std::to_string(1000000 + CardCount));
    for (auto _ : state) {
        rig.Page->FPage = 0;
        rig.Page->bFindClick(nullptr);
    }
    if (rig.Page->FPage != rig.Page->GetPageCount() - 1)
        state.SkipWithError("the card was not found");
}
BENCHMARK(BM_SearchLastCard)->Unit(benchmark::kMillisecond);

void BM_KeystrokeInAFrame(benchmark::State& state)
{
    TPageRig rig;
    TfrmCard* frame = rig.Page->Frame(4);
    int i = 0;
    for (auto _ : state)
        frame->eName->SetText(std::to_string(++i));
}
BENCHMARK(BM_KeystrokeInAFrame)->Unit(benchmark::kMicrosecond);

}
