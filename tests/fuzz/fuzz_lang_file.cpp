// Arbitrary bytes as a language file: read, then looked up with the first
// section and key the bytes themselves name, so that lookups meet every
// shape of section and entry the reader kept.
#include "forms/lang_file.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TLangFile file = TLangFile::FromBytes(bytes);
    size_t open = bytes.find('['), close = bytes.find(']');
    std::string_view section = open < close && close != std::string_view::npos ? bytes.substr(open + 1, close - open - 1) : "";
    size_t eq = bytes.find('=');
    size_t lineStart = eq == std::string_view::npos ? 0 : bytes.rfind('\n', eq);
    lineStart = lineStart == std::string_view::npos || eq == std::string_view::npos ? 0 : lineStart + 1;
    std::string_view key = eq == std::string_view::npos ? "" : bytes.substr(lineStart, eq - lineStart);
    (void)file.ReadString(section, key, "default");
    (void)file.ReadString("Global", "msg1", "default");
    return 0;
}
