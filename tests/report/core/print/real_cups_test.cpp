/*
 * Prints for real through a private CUPS scheduler with two queues: "Raw", whose jobs go to a
 * loopback socket that the test reads, and "PDF", which writes files through cups-pdf. Start must
 * come first in each test: it runs the scheduler, creates the queues and drops the printer list so
 * that vezPrinters() reads it anew. A test then prints on a queue and checks what came out at the
 * far end or which error was thrown.
 */
#include "platform/core/file_io.h"
#include "report/core/print/printers.h"
#include "report/core/print/system_printer.h"
#include "tests/support/gui_support.h"
#include "tests/support/private_cups.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

namespace {

// A printer's socket on loopback: takes one connection and keeps what
// arrives until the sender closes it.
class TLoopbackSink final {
public:
    ~TLoopbackSink()
    {
        if (FListener >= 0)
            close(FListener);
    }
    // Port 0 in the zeroed address asks the system for a free port, and getsockname reads back
    // which one it gave. The result is true only when each step worked and the port is known.
    bool Listen()
    {
        FListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        return FListener >= 0 && bind(FListener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
            && listen(FListener, 1) == 0 && getsockname(FListener, reinterpret_cast<sockaddr*>(&addr), &size) == 0
            && (FPort = ntohs(addr.sin_port)) != 0;
    }
    int Port() const { return FPort; }
    // Waits up to 30 seconds for a connection and returns false if it gets none. After that the
    // bytes are appended until the sender closes; a stream that stalls for 30 seconds still gives
    // true with what came so far.
    bool Receive(std::string& bytes)
    {
        pollfd ready { FListener, POLLIN, 0 };
        if (poll(&ready, 1, 30000) != 1)
            return false;
        int peer = accept(FListener, nullptr, nullptr);
        if (peer < 0)
            return false;
        char buffer[4096];
        for (;;) {
            pollfd in { peer, POLLIN, 0 };
            if (poll(&in, 1, 30000) != 1)
                break;
            ssize_t n = read(peer, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        close(peer);
        return true;
    }

private:
    int FListener { -1 };
    int FPort { 0 };
};

// Each test runs its own scheduler on a port of its own, as the tests of
// one run go in parallel.
class RealCupsTest : public testing::Test {
protected:
    void Start(int port)
    {
        Cups = std::make_unique<TPrivateCups>(port);
        if (!Cups->Available())
            GTEST_SKIP() << "no print scheduler can be started here (needs root and cupsd)";
        // The sink must be listening before the queue is made, because the queue's address
        // contains its port.
        ASSERT_TRUE(Sink.Listen());
        ASSERT_TRUE(Cups->Run("lpadmin -p Raw -E -v socket://127.0.0.1:" + std::to_string(Sink.Port()) + " -m raw"));
        ASSERT_TRUE(Cups->Run("lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"));
        ASSERT_TRUE(Cups->Run("lpadmin -d PDF"));
        vezFreePrinters();
        // Every case works on this scheduler's queues, never on a stand-in
        // left from an earlier case or the virtual printer.
        ASSERT_EQ(vezPrinters().GetCurrentPrinter()->GetName(), "PDF");
    }
    // An unknown name gives -1, which would select the default queue, so the name is compared
    // afterwards. ASSERT macros need a void function, so callers that depend on the queue assert
    // its name again.
    TvezCustomPrinter* Use(const std::string& queue)
    {
        TvezPrinters& printers = vezPrinters();
        printers.SetPrinterIndex(printers.IndexOf(queue));
        TvezCustomPrinter* printer = printers.GetCurrentPrinter();
        EXPECT_EQ(printer->GetName(), queue);
        return printer;
    }
    void TearDown() override { vezFreePrinters(); }

    std::unique_ptr<TPrivateCups> Cups;
    TLoopbackSink Sink;
};

TEST_F(RealCupsTest, PrintersPapersMarginsAndResolutionAreRead)
{
    Start(16311);
    TvezPrinters& printers = vezPrinters();
    EXPECT_TRUE(printers.GetHasPhysicalPrinters());
    EXPECT_NE(printers.IndexOf("Raw"), -1);
    ASSERT_NE(printers.IndexOf("PDF"), -1);
    TvezCustomPrinter* pdf = printers.GetCurrentPrinter();
    EXPECT_EQ(pdf->GetName(), "PDF");
    ASSERT_TRUE(pdf->GetInitialized());
    EXPECT_GT(pdf->GetDPI().Y, 0);
    // Position 0 belongs to the custom size, so a real A4 entry is found at 1 or later.
    EXPECT_GE(pdf->PaperIndex(9), 1) << "A4 keeps its number";
    bool ownNumber = false;
    for (const auto& paper : pdf->GetPapers())
        ownNumber = ownNumber || paper.Number >= 257;
    EXPECT_TRUE(ownNumber) << "a size of the driver's own gets a number from 257";
    pdf->SetViewParams(9, 0, 0, poPortrait);
    EXPECT_EQ(pdf->GetPaperWidth(), 210);
    EXPECT_EQ(pdf->GetPaperHeight(), 297);
    EXPECT_GE(pdf->GetLeftMargin(), 0);
}

TEST_F(RealCupsTest, ARawJobReachesTheDeviceByteForByte)
{
    Start(16312);
    TvezCustomPrinter* raw = Use("Raw");
    ASSERT_EQ(raw->GetName(), "Raw");
    // The text has 14 characters, and the length 15 takes in the closing zero byte as well, so
    // control codes, high bytes and a zero must all arrive unchanged.
    std::string bytes("\x1b@Line 1\r\n\xc0\xc1\xc2\x0c", 15);
    raw->SetTitle("raw bytes");
    raw->BeginRAWDoc();
    raw->WriteRAWDoc(bytes);
    raw->EndRAWDoc();
    std::string got;
    // The job may connect before this call; the listening socket holds the connection until it is
    // accepted.
    ASSERT_TRUE(Sink.Receive(got));
    EXPECT_EQ(got, bytes);
}

TEST_F(RealCupsTest, AQueueThatRejectsJobsOrWasDeletedReportsTheFailure)
{
    Start(16313);
    TvezCustomPrinter* raw = Use("Raw");
    ASSERT_EQ(raw->GetName(), "Raw");
    ASSERT_TRUE(Cups->Run("cupsreject Raw"));
    raw->BeginRAWDoc();
    raw->WriteRAWDoc("x");
    // Beginning and writing do not report the rejecting queue; the failure shows when the job is
    // ended.
    EXPECT_THROW(raw->EndRAWDoc(), EPrintError);
    ASSERT_TRUE(Cups->Run("lpadmin -x Raw"));
    // The list still holds the deleted queue, so a document can be begun and EndDoc is what
    // reports the loss.
    raw->BeginDoc();
    raw->BeginPage();
    try {
        raw->EndDoc();
        FAIL() << "a job to a deleted queue was taken as printed";
    } catch (const EPrintError& e) {
        EXPECT_NE(e.Message().find("Raw"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(raw->GetPrinting());
}

TEST_F(RealCupsTest, ATwoSheetJobIsPrinted)
{
    Start(16314);
    TvezCustomPrinter* pdf = vezPrinters().GetCurrentPrinter();
    std::string title = "veskcfg-two-sheets-" + std::to_string(getpid());
    pdf->SetTitle(title);
    pdf->BeginDoc();
    pdf->SetPrintParams(9, 0, 0, poPortrait, 7, 1, 1);
    pdf->BeginPage();
    pdf->GetCanvas().GetCanvas().Rectangle(0, 0, 600, 600);
    pdf->SetPrintParams(11, 0, 0, poLandscape, 7, 1, 1);
    pdf->BeginPage();
    pdf->GetCanvas().GetCanvas().Rectangle(0, 0, 600, 600);
    pdf->EndDoc();
    // cups-pdf writes into the submitting user's PDF folder under the title.
    std::string home = getenv("HOME") ? getenv("HOME") : "/root";
    std::string out;
    // Thanks to the error code, a folder that does not exist yet counts as holding no files
    // instead of throwing.
    auto printed = [&] {
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(home + "/PDF", failed))
            if (entry.path().filename().string().starts_with(title))
                out = entry.path().string();
        return !out.empty();
    };
    ASSERT_TRUE(TPrivateCups::WaitFor(printed)) << title;
    // The file is there before cups-pdf has finished writing it.
    std::string info;
    auto readable = [&] {
        // Each try starts afresh, so output from a failed one is not mixed in.
        info.clear();
        FILE* p = popen(("pdfinfo '" + out + "' 2>/dev/null").c_str(), "r");
        if (!p)
            return false;
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            info += buf;
        // A nonzero status means that pdfinfo could not read the file yet, and WaitFor tries
        // again.
        return pclose(p) == 0;
    };
    EXPECT_TRUE(TPrivateCups::WaitFor(readable)) << out;
    // Removed before the last check, so a wrong page count leaves no file behind.
    std::filesystem::remove(out);
    // cups-pdf fits every sheet to the job's paper, so only the count tells.
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+2\n)"))) << info;
}

} // namespace
