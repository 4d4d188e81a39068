#pragma once

#include <string>
#include <string_view>
#include <vector>

// One complete server reply: its three-digit code and its lines as they
// came, without line ends. A multi-line reply has "NNN-" on every line
// but the last, which has "NNN " (or the code alone).
struct TvezSMTPReply {
    int Code { 0 };
    std::vector<std::string> Lines;
};

enum class TvezSMTPTake { NeedMore, Reply, Malformed };

// Assembles replies from the bytes as the socket delivers them: a line may
// arrive split across reads, and several replies in one read. Lines end in
// LF, a CR before it is dropped.
class TvezSMTPReplyReader final {
public:
    // A reply line is at most 512 bytes by the protocol; a server sending
    // much longer ones (or endless multi-line replies) is not one we can
    // talk to, and we must not buffer it without bound.
    static constexpr size_t MaxLineLength = 4096;
    static constexpr size_t MaxReplyLines = 1000;

    void Feed(std::string_view bytes) { FBuffer.append(bytes); }
    // Takes the next complete reply out of what was fed. After Malformed
    // (error says why) the session ends: what follows is not read.
    TvezSMTPTake Take(TvezSMTPReply& reply, std::string& error);
    void Clear();

private:
    std::string FBuffer;
    TvezSMTPReply FPending;
};

// Splits a reply line: its code (three digits) and whether more lines of
// the reply follow; false for a line that is no reply line.
bool ParseSMTPReplyLine(std::string_view line, int& code, bool& more);
