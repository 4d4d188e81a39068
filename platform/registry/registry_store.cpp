#include "platform/registry/registry_store.h"

#include "platform/core/hex.h"

#include "platform/core/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr char Hex[] = "0123456789ABCDEF";

std::string PercentEncode(const std::string& text, bool (*plain)(unsigned char c, size_t at, size_t size))
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (plain(c, i, text.size())) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

bool PlainText(unsigned char c, size_t at, size_t size)
{
    if (c == '%' || c < 0x20 || c == 0x7F)
        return false;
    // The ini reader trims blanks around a value.
    return !((c == ' ' || c == '\t') && (at == 0 || at + 1 == size));
}

bool PlainName(unsigned char c, size_t at, size_t size)
{
    if (c == '=' || c == '[' || c == ';')
        return false;
    return PlainText(c, at, size);
}

// Releases the lock when the update is done, thrown out of or not.
class TLockFile final {
public:
    explicit TLockFile(const std::string& path)
    {
        FFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FFd < 0)
            throw ERegistryException(
                "Не удалось открыть файл блокировки настроек \"" + path + "\": " + std::strerror(errno));
        while (::flock(FFd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                int error = errno;
                ::close(FFd);
                throw ERegistryException(
                    "Не удалось заблокировать файл настроек \"" + path + "\": " + std::strerror(error));
            }
        }
    }
    ~TLockFile() { ::close(FFd); }
    TLockFile(const TLockFile&) = delete;
    TLockFile& operator=(const TLockFile&) = delete;

private:
    int FFd { -1 };
};

}

struct TRegistryStore::TBatch::TState {
    std::string Path;
    std::unique_ptr<TLockFile> Lock;
    // Shared with the readers the batch serves: a read hands out the copy
    // itself, not a copy of it.
    std::shared_ptr<TIniDocument> Document;
    bool Dirty { false };
    TState* Outer { nullptr };
};

struct TRegistryStore::TReadBatch::TState {
    std::string Path;
    // The copy read (shared with the readers it serves, as a change
    // batch's), or why it could not be.
    std::shared_ptr<const TIniDocument> Document;
    std::string Failure;
    TState* Outer { nullptr };
};

namespace {

thread_local TRegistryStore::TBatch::TState* tlsBatch = nullptr;
thread_local TRegistryStore::TReadBatch::TState* tlsReadBatch = nullptr;

// This thread's batch over the store as it is named now; none otherwise.
TRegistryStore::TBatch::TState* CurrentBatch(const std::string& path)
{
    return tlsBatch && tlsBatch->Path == path ? tlsBatch : nullptr;
}

TRegistryStore::TReadBatch::TState* CurrentReadBatch(const std::string& path)
{
    return tlsReadBatch && tlsReadBatch->Path == path ? tlsReadBatch : nullptr;
}

// The file as it is now. Missing is an empty registry; present but
// unreadable must not be mistaken for empty, or the next write would wipe
// it. The reason is the failed read's own: asking again could see a file
// another process has just written.
std::shared_ptr<TIniDocument> ReadStoreFile(const std::string& path)
{
    std::string bytes;
    if (ReadWholeFile(path, bytes, TRegistryStore::MaxFileSize))
        return std::make_shared<TIniDocument>(bytes);
    const int error = errno;
    if (error != ENOENT)
        throw ERegistryException("Не удалось прочитать файл настроек \"" + path + "\": "
            + ReadFailureReason(error, TRegistryStore::MaxFileSize));
    return std::make_shared<TIniDocument>();
}

// A batch's state made this thread's current one of its kind, over the one
// before it, which is current again when the batch ends.
template <typename TState>
void BeginBatch(std::unique_ptr<TState>& held, std::unique_ptr<TState> state, TState*& current)
{
    state->Outer = current;
    held = std::move(state);
    current = held.get();
}

template <typename TState>
void EndBatch(const std::unique_ptr<TState>& held, TState*& current)
{
    if (held)
        current = held->Outer;
}

// What this thread has just written is what its read batch reads from now on.
void Written(const std::string& path, const TIniDocument& document)
{
    if (TRegistryStore::TReadBatch::TState* reading = CurrentReadBatch(path)) {
        reading->Document = std::make_shared<const TIniDocument>(document);
        reading->Failure.clear();
    }
}

}

TRegistryStore::TBatch::TBatch()
{
    std::string path = FileName();
    if (CurrentBatch(path))
        return; // the outer batch holds the lock and gathers the changes
    auto state = std::make_unique<TState>();
    state->Path = path;
    try {
        MakeFolders(FolderOf(path), TFilePrivacy::Private);
    } catch (const EFileWriteError& e) {
        throw ERegistryException(e.Message());
    }
    state->Lock = std::make_unique<TLockFile>(path + ".lock");
    // Read under the lock, never from a read batch's older copy: the
    // changes are made to the store as it is.
    state->Document = ReadStoreFile(path);
    BeginBatch(FState, std::move(state), tlsBatch);
}

TRegistryStore::TBatch::~TBatch() { EndBatch(FState, tlsBatch); }

void TRegistryStore::TBatch::Commit()
{
    if (!FState || !FState->Dirty)
        return;
    try {
        WriteFileAtomic(FState->Path, FState->Document->Text(), TFilePrivacy::Private);
    } catch (const EFileWriteError& e) {
        throw ERegistryException(e.Message());
    }
    FState->Dirty = false;
    Written(FState->Path, *FState->Document);
}

TRegistryStore::TReadBatch::TReadBatch()
{
    std::string path = FileName();
    if (CurrentBatch(path) || CurrentReadBatch(path))
        return; // reads come from the batch already under way
    auto state = std::make_unique<TState>();
    state->Path = path;
    try {
        state->Document = ReadStoreFile(path);
    } catch (const ERegistryException& e) {
        state->Failure = e.Message();
    }
    BeginBatch(FState, std::move(state), tlsReadBatch);
}

TRegistryStore::TReadBatch::~TReadBatch() { EndBatch(FState, tlsReadBatch); }

std::string TRegistryStore::FileName()
{
    if (const char* path = std::getenv("VESKCFG_REGISTRY"); path && *path)
        return path;
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = ".";
    return base + "/veskcfg/registry.ini";
}

std::shared_ptr<const TIniDocument> TRegistryStore::Read()
{
    std::string path = FileName();
    if (TBatch::TState* batch = CurrentBatch(path))
        return batch->Document;
    if (TReadBatch::TState* reading = CurrentReadBatch(path)) {
        if (!reading->Failure.empty())
            throw ERegistryException(reading->Failure);
        return reading->Document;
    }
    return ReadStoreFile(path);
}

void TRegistryStore::Update(const std::function<void(TIniDocument&)>& change)
{
    std::string path = FileName();
    if (TBatch::TState* batch = CurrentBatch(path)) {
        change(*batch->Document);
        batch->Dirty = true;
        return;
    }
    try {
        MakeFolders(FolderOf(path), TFilePrivacy::Private);
        TLockFile lock(path + ".lock");
        std::shared_ptr<TIniDocument> doc = ReadStoreFile(path);
        change(*doc);
        WriteFileAtomic(path, doc->Text(), TFilePrivacy::Private);
        Written(path, *doc);
    } catch (const EFileWriteError& e) {
        throw ERegistryException(e.Message());
    }
}

std::string TRegistryStore::EncodeName(const std::string& name) { return PercentEncode(name, PlainName); }

std::string TRegistryStore::EncodeText(const std::string& text) { return PercentEncode(text, PlainText); }

std::string TRegistryStore::DecodeName(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        int hi = -1;
        int lo = -1;
        if (text[i] == '%' && i + 2 < text.size() && (hi = HexDigitValue(text[i + 1])) >= 0
            && (lo = HexDigitValue(text[i + 2])) >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}
