#pragma once

#include "platform/core/exception.h"
#include "platform/ini/ini_document.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// A registry operation failed: the key or value is missing or of another
// type, or the store cannot be read or written.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// The current user's registry: one file of keys (sections named by their
// path below the root, "Software\Kormeth\VESKCfg2") and typed values
// ("Name=sz:text", "Format=dword:1"). Every read looks at the file as it is
// now and every change is a locked read-modify-write that replaces the file
// at once, so two running programs see each other's settings and a crash
// never leaves half a file. The file and its temporary file are 0600 and a
// folder made for it 0700: it holds the controller password.
//
// Value names and texts are percent-encoded where a byte would break the
// line format ("%", "=", control characters, blanks at either end).
class TRegistryStore final {
public:
    // The largest store read. The program's own settings take a few
    // kilobytes, and every window reads the store as it opens: a file a
    // thousand times that size is no store of ours (a wrong file named by
    // VESKCFG_REGISTRY, or one grown by a fault), and parsing it would hold
    // each window up. A larger file is refused as an unreadable one is: its
    // reads fail, so callers keep their defaults, and nothing is written
    // over it.
    static constexpr size_t MaxFileSize = size_t(4) << 20;

    // VESKCFG_REGISTRY when set, else $XDG_CONFIG_HOME/veskcfg/registry.ini,
    // else ~/.config/veskcfg/registry.ini.
    static std::string FileName();
    // The contents as they are now: a missing file is an empty store. Throws
    // ERegistryException naming the file and the reason when it cannot be
    // read: no regular file, larger than MaxFileSize, or unreadable. Shared
    // with a batch under way, so that a read within one copies nothing.
    static std::shared_ptr<const TIniDocument> Read();
    // Runs change on the current contents under the store's lock and writes
    // the result.
    static void Update(const std::function<void(TIniDocument&)>& change);

    // While it lives, this thread's reads of the store come from one copy,
    // read when the batch began (or from the copy of a change batch under
    // way), so a window reading its twenty settings reads and parses the
    // file once. This thread's own changes meanwhile are seen at once,
    // another program's only by reads after the batch. A store that could
    // not be read fails every read of the batch with the same reason.
    class TReadBatch final {
    public:
        TReadBatch();
        ~TReadBatch();
        TReadBatch(const TReadBatch&) = delete;
        TReadBatch& operator=(const TReadBatch&) = delete;

        // What a batch holds; known to the store alone.
        struct TState;

    private:
        std::unique_ptr<TState> FState;
    };

    // While it lives, this thread's reads and changes of the store go to one
    // copy read under the store's lock, which is held until the batch ends,
    // so many changes cost one write. Commit writes them; a batch ended
    // without Commit (thrown out of) writes nothing. Other threads and
    // programs wait for the lock meanwhile.
    class TBatch final {
    public:
        TBatch();
        ~TBatch();
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;
        void Commit();

        // What a batch holds; known to the store alone.
        struct TState;

    private:
        std::unique_ptr<TState> FState;
    };

    static std::string EncodeName(const std::string& name);
    static std::string DecodeName(const std::string& text);
    static std::string EncodeText(const std::string& text);
};
