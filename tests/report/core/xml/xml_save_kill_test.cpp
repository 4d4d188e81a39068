#include "report/core/xml/xml_document.h"

#include "platform/core/file_io.h"
#include "tests/report/core/xml/xml_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A backing stream that, once armed, tells the test it is being read back
// and then waits for ever: the save that reads it is stopped half way.
class TStallingStream final : public TMemoryStream {
public:
    TStallingStream(int notify, int wait)
        : FNotify(notify)
        , FWait(wait)
    {
    }
    void Arm() { FArmed = true; }
    int64_t Read(void* buffer, int64_t count) override
    {
        if (FArmed) {
            char byte = 1;
            (void)!write(FNotify, &byte, 1);
            (void)!read(FWait, &byte, 1);
        }
        return TMemoryStream::Read(buffer, count);
    }

private:
    int FNotify;
    int FWait;
    bool FArmed { false };
};

std::string BigDocument()
{
    std::string bytes = std::string(XmlHeader) + "<preparedreport>";
    for (int i = 0; i < 2000; ++i)
        bytes += "<m Text=\"line " + std::to_string(i) + "\"/>";
    return bytes + "<page1 ld=\"0\"><m/></page1></preparedreport>";
}

}

// The process is killed after the new document is partly written and
// before it is renamed over the old one: the old file stays whole.
TEST(XmlSaveToFile, KilledBeforeTheRenameLeavesTheOldFile)
{
    TTempFolder folder("veskcfg-xmlkill");
    const std::string path = folder.File("report.xml");
    {
        TvezXMLDocument old;
        old.GetRoot()->SetName("old");
        old.GetRoot()->Add()->SetName("page");
        old.SaveToFile(path);
    }
    std::string oldBytes;
    ASSERT_TRUE(ReadWholeFile(path, oldBytes));

    int notify[2], wait[2];
    ASSERT_EQ(pipe(notify), 0);
    ASSERT_EQ(pipe(wait), 0);
    pid_t pid = fork();
    if (pid == 0) {
        auto stream = std::make_unique<TStallingStream>(notify[1], wait[0]);
        std::string bytes = BigDocument();
        stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream->SetPosition(0);
        TStallingStream* stalling = stream.get();
        TvezXMLDocument document;
        document.LoadFromStream(std::move(stream));
        stalling->Arm();
        document.SaveToFile(path);
        _exit(3);
    }
    char byte = 0;
    ASSERT_EQ(read(notify[0], &byte, 1), 1);
    // The new document is on its way: a temporary file beside the old one
    // already holds more than one buffer of it.
    uintmax_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        if (entry.path() != path)
            written = entry.file_size();
    EXPECT_GT(written, 4096u);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    for (int fd : { notify[0], notify[1], wait[0], wait[1] })
        close(fd);

    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, oldBytes);
    TvezXMLDocument document;
    document.LoadFromFile(path);
    EXPECT_EQ(document.GetRoot()->GetName(), "old");
}
