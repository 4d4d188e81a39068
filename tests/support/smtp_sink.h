#pragma once

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// A real mail server (aiosmtpd) on a loopback port the system chooses, in a
// process of its own. It writes what each message brought into its folder
// before it answers the message's end, so the files are there when the
// client has its answer: "envelope" (sender, then each recipient), "subject",
// "text" (the plain body as Python's email package decodes it), "name" and
// "attachment", and "login" (mechanism and user) after a good login.
//
// Modes: "plain" takes any mail; "login" requires a login (user "reports",
// password "s3cret", no TLS); "old" requires the same login but knows no
// EHLO, taking the login after HELO; "refuse" refuses every sender with 550.
class TSmtpSink final {
public:
    TSmtpSink(const std::string& folder, const std::string& mode = "plain")
        : Folder(folder)
    {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/sink.py") << Script;
        int ends[2];
        if (pipe(ends) != 0)
            return;
        FPid = fork();
        if (FPid == 0) {
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            close(ends[1]);
            execl("/usr/bin/python3", "python3", "-W", "ignore", (folder + "/sink.py").c_str(), folder.c_str(),
                mode.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        // The port line comes once the server listens; an end of file
        // (no aiosmtpd) leaves Port at 0.
        std::string line;
        char c;
        while (read(ends[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(ends[0]);
        Port = std::atoi(line.c_str());
    }
    ~TSmtpSink()
    {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }
    TSmtpSink(const TSmtpSink&) = delete;
    TSmtpSink& operator=(const TSmtpSink&) = delete;

    std::string Read(const char* name) const
    {
        std::ifstream in(Folder + "/" + name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::string Folder;
    int Port { 0 };

private:
    static constexpr const char* Script = R"(import asyncio, email, email.policy, sys
from aiosmtpd.smtp import SMTP, AuthResult
out, mode = sys.argv[1], sys.argv[2]
def write(name, text):
    open(out + '/' + name, 'w', encoding='utf-8').write(text)
class Sink:
    async def handle_MAIL(self, server, session, envelope, address, options):
        if mode == 'refuse':
            return '550 5.7.1 Sender refused'
        envelope.mail_from = address
        return '250 OK'
    async def handle_DATA(self, server, session, envelope):
        m = email.message_from_bytes(envelope.original_content or envelope.content, policy=email.policy.default)
        write('envelope', envelope.mail_from + '\n' + '\n'.join(envelope.rcpt_tos))
        write('subject', str(m['subject']))
        body = m.get_body(('plain',))
        if body is not None:
            write('text', body.get_content())
        for part in m.iter_attachments():
            write('name', part.get_filename())
            open(out + '/attachment', 'wb').write(part.get_payload(decode=True))
        return '250 OK'
def login(server, session, envelope, mechanism, data):
    ok = data.login == b'reports' and data.password == b's3cret'
    if ok:
        write('login', mechanism + ' ' + data.login.decode())
    return AuthResult(success=ok, handled=False)
class OldServer(SMTP):
    # Knows no EHLO, yet takes a login after HELO.
    async def smtp_EHLO(self, arg):
        await self.push('502 5.5.2 Command not recognized')
    async def smtp_HELO(self, arg):
        await super().smtp_HELO(arg)
        self.session.extended_smtp = True
def make():
    kind = OldServer if mode == 'old' else SMTP
    if mode in ('login', 'old'):
        return kind(Sink(), auth_required=True, auth_require_tls=False, authenticator=login)
    return kind(Sink())
async def main():
    server = await asyncio.get_running_loop().create_server(make, '127.0.0.1', 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()
asyncio.run(main())
)";

    pid_t FPid { -1 };
};
