// Saving and restoring a form whose storage keeps 100 published properties
// (20 components with five properties of different kinds each), to an ini
// file and to the registry store.
#include "widgets/kit_form_storage.h"

#include "platform/gui/application.h"
#include "platform/gui/forms.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

// A component with one property of each kind the storage is timed on: integer, string, double,
// boolean and a string list. The accessors are plain, so that they add next to nothing to the
// measured time.
class TBenchComponent : public TComponent {
public:
    explicit TBenchComponent(TComponent* owner)
        : TComponent(owner)
    {
    }
    int GetNumber() const { return FNumber; }
    void SetNumber(int v) { FNumber = v; }
    std::string GetCaption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }
    double GetAmount() const { return FAmount; }
    void SetAmount(double v) { FAmount = v; }
    bool GetFlag() const { return FFlag; }
    void SetFlag(bool v) { FFlag = v; }
    TStringList* GetLines() const { return FLines.get(); }

private:
    int FNumber { 0 };
    std::string FCaption;
    double FAmount { 0 };
    bool FFlag { false };
    std::unique_ptr<TStringList> FLines { std::make_unique<TStringList>() };
};

void Publish()
{
    using T = TBenchComponent;
    PublishProperty(MakeProperty("Number", IntegerTypeInfo(), &T::GetNumber, &T::SetNumber));
    PublishProperty(MakeProperty("Caption", StringTypeInfo(), &T::GetCaption, &T::SetCaption));
    PublishProperty(MakeProperty("Amount", DoubleTypeInfo(), &T::GetAmount, &T::SetAmount));
    PublishProperty(MakeProperty("Flag", BooleanTypeInfo(), &T::GetFlag, &T::SetFlag));
    // Lines has no setter: the getter hands out the list the component owns, so its contents
    // change in place while the pointer stays the same.
    PublishProperty(MakeProperty("Lines", ClassTypeInfo<TStringList>(), &T::GetLines));
}

// Gives one scratch folder per process. The static runs its initializer on the first call, and
// later rigs get the same folder.
std::filesystem::path BenchFolder()
{
    static const std::filesystem::path folder = [] {
        std::random_device random;
        auto path = std::filesystem::temp_directory_path() / ("vesk-bench-storage-" + std::to_string(random()));
        std::filesystem::create_directories(path);
        // A handler for atexit cannot capture, hence a second static copy of the path. It is built
        // before the handler is registered, so it is destroyed after the handler has run; folder
        // itself is finished later and would already be gone by then.
        static const std::filesystem::path removed = path;
        std::atexit([] {
            std::error_code failed;
            std::filesystem::remove_all(removed, failed);
        });
        setenv("VESKCFG_REGISTRY", (path / "registry.ini").c_str(), 1);
        return path;
    }();
    return folder;
}

struct TStorageRig {
    explicit TStorageRig(bool useRegistry)
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Asked for before InitApplication, so that VESKCFG_REGISTRY already points into the
        // scratch folder when the application starts.
        std::filesystem::path folder = BenchFolder();
        InitApplication();
        Publish();
        Form = std::make_unique<TForm>(nullptr);
        Form->SetName("BenchForm");
        Storage = new TFormStorage(Form.get());
        Storage->SetUseRegistry(useRegistry);
        Storage->SetIniFileName(useRegistry ? "Software\\BenchFormStorage" : (folder / "bench.ini").string());
        TStringList entries;
        // Item3, for example, gets Number 21, Amount 3.25 and Flag false, and adds the entries
        // Item3.Number to Item3.Lines.
        for (int i = 0; i < 20; ++i) {
            auto* component = new TBenchComponent(Form.get());
            std::string name = "Item" + std::to_string(i);
            component->SetName(name);
            component->SetNumber(i * 7);
            component->SetCaption("Caption of " + name);
            component->SetAmount(i + 0.25);
            component->SetFlag(i % 2 == 0);
            component->GetLines()->SetText("first\nsecond\n");
            // These names must match the ones given in Publish; the compiler does not check them.
            for (const char* property : { "Number", "Caption", "Amount", "Flag", "Lines" })
                entries.Add(name + "." + property);
        }
        Storage->SetStoredProps(entries);
        // A placement saves only after it has restored once.
        Storage->RestoreFormPlacement();
    }
    // The storage and the components are created with the form as their owner and nothing here
    // deletes them singly, so Storage must not be used once the form is gone.
    ~TStorageRig() { Form.reset(); }
    std::unique_ptr<TForm> Form;
    TFormStorage* Storage;
};

void Save(benchmark::State& state, bool useRegistry)
{
    // Built outside the loop, so the setup is not timed; each pass saves the same unchanged
    // values.
    TStorageRig rig(useRegistry);
    for (auto _ : state)
        rig.Storage->SaveFormPlacement();
}

void Restore(benchmark::State& state, bool useRegistry)
{
    TStorageRig rig(useRegistry);
    // Fills the store first, so that the timed restores have all the values to read back.
    rig.Storage->SaveFormPlacement();
    for (auto _ : state)
        rig.Storage->RestoreFormPlacement();
}

void BM_SaveToIniFile(benchmark::State& state) { Save(state, false); }
void BM_RestoreFromIniFile(benchmark::State& state) { Restore(state, false); }
void BM_SaveToRegistry(benchmark::State& state) { Save(state, true); }
void BM_RestoreFromRegistry(benchmark::State& state) { Restore(state, true); }

} // namespace

BENCHMARK(BM_SaveToIniFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreFromIniFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToRegistry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreFromRegistry)->Unit(benchmark::kMillisecond);
