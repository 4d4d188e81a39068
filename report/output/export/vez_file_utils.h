#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// The engine's file helpers for export filters and designer code. None
// reports a failure: each answers a neutral value instead. They keep their
// names in a namespace of their own, as the kit has helpers of the same
// names with other answers.
namespace vezFileUtils {

// True for a folder, following a final link.
bool DirectoryExists(const std::string& name);
// The size of the first entry matching FileName (wildcards allowed); an
// entry that is no regular file counts 0; -1 when nothing matches.
int64_t GetFileSize(const std::string& fileName);
// The offset from the stream's start of the first occurrence of Text (the
// exact bytes) that begins at or after Position; -1 when there is none,
// for an empty Text and for a stream that cannot be read. The stream's
// position is left as it was.
int64_t StreamSearch(TStream& stream, int64_t position, const std::string& text);
// A folder chosen by the user, starting at Path, ending in "/"; Path (with
// the "/") when the user cancels, an empty text for an empty Path.
std::string BrowseDialog(const std::string& path, const std::string& title);
// Removes the folder with everything in it as far as the file system
// allows. Links are removed themselves, never followed, so nothing outside
// Path is touched; a path that is no folder is left alone.
void DeleteFolder(const std::string& path);
// A file name extension without its leading dot, as a save dialog's default
// extension takes it.
std::string ExtensionWithoutDot(std::string extension);

}

// Files an export writes while its pages go by, put in place only when the
// export ends whole: until then each waits in a hidden folder of its own
// beside its target, so an export stopped half way leaves every file that
// was there as it was and nothing new behind.
class TvezStagedFiles final {
public:
    TvezStagedFiles() = default;
    // Drops what was not committed.
    ~TvezStagedFiles();
    TvezStagedFiles(const TvezStagedFiles&) = delete;
    TvezStagedFiles& operator=(const TvezStagedFiles&) = delete;

    // Keeps the bytes for target; a second write for the same target
    // replaces the first. Throws Exception naming the target when they
    // cannot be kept.
    void Write(const std::string& target, std::string_view bytes);
    // The same for bytes that fill writes into the stream it is given, in
    // pieces, so that a long document is never held whole. The target
    // joins the files to put in place, after those written while fill ran,
    // only when fill answers true; else its bytes are dropped, as they are
    // when fill throws (the exception passes). Throws as Write does.
    bool Write(const std::string& target, const std::function<bool(TStream&)>& fill);
    // Puts every file kept in place, in the order first written; throws
    // EFileWriteError naming the first target that could not be replaced
    // (those before it are in place, the rest are dropped).
    void Commit();
    // Drops every file kept; never throws.
    void Discard() noexcept;

private:
    // The hidden folder in folder, where target's file is kept.
    std::string StageFolder(const std::string& target, const std::string& folder);

    // The file kept for a target, and the file it replaces: the target
    // itself, or the file a target that is a link leads to.
    struct TKept {
        std::string Staged;
        std::string Final;
    };
    // The files for a target not kept yet; throws EFileWriteError when the
    // link it is cannot be followed.
    TKept NewKept(const std::string& target);

    // Folder of the targets -> its hidden folder.
    std::map<std::string, std::string> FStages;
    // Target -> its files, and the targets in order.
    std::map<std::string, TKept> FKept;
    std::vector<std::string> FOrder;
    // Names the kept files in their hidden folders.
    size_t FNextName { 0 };
};
