#pragma once

#include "tests/support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// A message as a standard mail reader sees it: Python's email package
// parses what the server received and writes the decoded parts to files.
struct TParsedMail {
    bool Parsed { false };
    std::string Subject;
    std::string Text;
    std::string AttachName;
    std::string Attachment;
    bool HasAttachment { false };
};

// A line that begins with a dot lost its first one on the way, as a server
// does.
inline std::string Unstuffed(const std::string& wire)
{
    std::string out;
    bool lineStart = true;
    for (size_t i = 0; i < wire.size(); ++i) {
        if (lineStart && wire[i] == '.') {
            lineStart = false;
            continue;
        }
        out += wire[i];
        lineStart = wire[i] == '\n';
    }
    return out;
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool HavePython()
{
    return std::system("python3 -c 'import email.policy' >/dev/null 2>&1") == 0;
}

inline TParsedMail ParseMail(const std::string& wire)
{
    static const char* Script = R"(
import sys, email, email.policy
out = sys.argv[2]
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
open(out + '/subject', 'w', encoding='utf-8').write(str(m['subject']))
body = m.get_body(preferencelist=('plain',))
open(out + '/text', 'w', encoding='utf-8', newline='').write(body.get_content())
for part in m.iter_attachments():
    open(out + '/name', 'w', encoding='utf-8').write(part.get_filename())
    open(out + '/attachment', 'wb').write(part.get_payload(decode=True))
)";
    TTempFolder folder("mailparse");
    std::ofstream(folder.File("mail.eml"), std::ios::binary) << Unstuffed(wire);
    std::ofstream(folder.File("parse.py")) << Script;
    std::string command = "python3 " + folder.File("parse.py") + " " + folder.File("mail.eml") + " " + folder.Path();
    TParsedMail mail;
    mail.Parsed = std::system(command.c_str()) == 0;
    mail.Subject = ReadAll(folder.File("subject"));
    mail.Text = ReadAll(folder.File("text"));
    mail.AttachName = ReadAll(folder.File("name"));
    mail.Attachment = ReadAll(folder.File("attachment"));
    mail.HasAttachment = std::ifstream(folder.File("attachment")).good();
    // The reader gives lines ending in LF.
    std::string text;
    for (char c : mail.Text)
        if (c != '\r')
            text += c;
    mail.Text = text;
    return mail;
}
