#include "report/output/export/smtp_reply.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// The replies (and whether the stream went bad) when the bytes arrive in
// pieces of the given size.
std::vector<TvezSMTPReply> Assemble(std::string_view bytes, size_t piece, bool& malformed)
{
    TvezSMTPReplyReader reader;
    std::vector<TvezSMTPReply> replies;
    malformed = false;
    for (size_t at = 0; at < bytes.size() && !malformed; at += piece) {
        reader.Feed(bytes.substr(at, piece));
        TvezSMTPReply reply;
        std::string error;
        for (TvezSMTPTake t; (t = reader.Take(reply, error)) != TvezSMTPTake::NeedMore;) {
            if (t == TvezSMTPTake::Malformed) {
                malformed = true;
                break;
            }
            replies.push_back(reply);
        }
    }
    return replies;
}

}

// However the bytes are split, the same replies come out, each with a
// three-digit code shared by all of its lines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t piece = data[0] % 7 + 1;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    bool wholeBad = false, piecesBad = false;
    std::vector<TvezSMTPReply> whole = Assemble(bytes, bytes.size() + 1, wholeBad);
    std::vector<TvezSMTPReply> pieces = Assemble(bytes, piece, piecesBad);
    if (whole.size() != pieces.size())
        __builtin_trap();
    for (size_t i = 0; i < whole.size(); ++i) {
        const TvezSMTPReply& r = whole[i];
        if (r.Lines != pieces[i].Lines || r.Code != pieces[i].Code || r.Code < 0 || r.Code > 999 || r.Lines.empty()
            || r.Lines.size() > TvezSMTPReplyReader::MaxReplyLines)
            __builtin_trap();
        for (const std::string& line : r.Lines) {
            int code = 0;
            bool more = false;
            if (!ParseSMTPReplyLine(line, code, more) || code != r.Code || (more != (&line != &r.Lines.back())))
                __builtin_trap();
        }
    }
    return 0;
}
