#include "report/output/export/vez_file_utils.h"

#include "platform/core/exception.h"
#include "platform/core/file_glob.h"
#include "platform/core/stream.h"
#include "platform/gui/dialogs.h"
#include "widgets/kit_file_util.h"

#include <algorithm>
#include <string_view>

namespace vezFileUtils {

bool DirectoryExists(const std::string& name)
{
    return ::DirExists(name);
}

int64_t GetFileSize(const std::string& fileName)
{
    std::vector<std::string> found = GlobFiles(fileName);
    if (found.empty())
        return -1;
    return std::max<int64_t>(0, ::GetFileSize(found.front()));
}

int64_t StreamSearch(TStream& stream, int64_t position, const std::string& text)
{
    if (text.empty())
        return -1;
    int64_t saved = 0;
    std::string bytes;
    try {
        saved = stream.GetPosition();
        int64_t size = stream.GetSize();
        if (size < 0 || position >= size) {
            stream.SetPosition(saved);
            return -1;
        }
        bytes.resize(static_cast<size_t>(size));
        stream.SetPosition(0);
        stream.ReadBuffer(bytes.data(), size);
        stream.SetPosition(saved);
    } catch (const Exception&) {
        try {
            stream.SetPosition(saved);
        } catch (const Exception&) {
            // A stream that cannot even seek keeps whatever position it has.
        }
        return -1;
    }
    size_t at = std::string_view(bytes).find(text, static_cast<size_t>(std::max<int64_t>(0, position)));
    return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}

std::string BrowseDialog(const std::string& path, const std::string& title)
{
    std::string result = path;
    std::string chosen = path;
    if (DialogService().ExecuteFolderDialog(title, chosen))
        result = chosen;
    if (!result.empty() && result.back() != '/')
        result += '/';
    return result;
}

void DeleteFolder(const std::string& path)
{
    if (!DirectoryExists(path))
        return;
    // Emptying stops at nothing: what cannot be removed stays, and with it
    // the folders that hold it.
    ::ClearDir(path, true);
}

}
