#pragma once

#include "devices/aswhif_frame.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// A host-interface device played on the master side of a pseudo-terminal,
// on a thread of its own. It takes the frames the component sends, answers
// each as planned (ACK unless told otherwise; 0 answers nothing), and
// records them, once answered, with the acknowledgements the component
// sends back for the device's own frames.
class THifDevice {
public:
    explicit THifDevice(int master)
        : FMaster(master)
        , FThread([this] { Run(); })
    {
    }
    ~THifDevice()
    {
        FStop = true;
        FThread.join();
    }
    THifDevice(const THifDevice&) = delete;
    THifDevice& operator=(const THifDevice&) = delete;

    // The answers to the next frames, in order; after them frames get ACK.
    void Plan(std::vector<uint8_t> answers)
    {
        std::lock_guard lock(FMutex);
        FPlan.assign(answers.begin(), answers.end());
    }
    // Answers nothing at all (a device gone) until switched back.
    void SetSilent(bool silent) { FSilent = silent; }

    void Send(const std::string& bytes) const
    {
        if (::write(FMaster, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            return;
    }
    void SendFrame(const std::string& text) const { Send(HifFrame(text)); }

    // Texts of the frames received with a good check, in order.
    std::vector<std::string> Frames() const
    {
        std::lock_guard lock(FMutex);
        return FFrames;
    }
    size_t FrameCount() const
    {
        std::lock_guard lock(FMutex);
        return FFrames.size();
    }
    // ACK and NAK bytes the component sent outside frames.
    std::string Replies() const
    {
        std::lock_guard lock(FMutex);
        return FReplies;
    }

private:
    void Run()
    {
        std::string pending;
        while (!FStop) {
            pollfd p { FMaster, POLLIN, 0 };
            if (::poll(&p, 1, 10) != 1 || !(p.revents & POLLIN))
                continue;
            char buf[512];
            ssize_t n = ::read(FMaster, buf, sizeof buf);
            if (n <= 0)
                continue;
            pending.append(buf, static_cast<size_t>(n));
            Parse(pending);
        }
    }

    void Parse(std::string& pending)
    {
        for (;;) {
            if (pending.empty())
                return;
            auto first = static_cast<uint8_t>(pending[0]);
            if (first != HifStx) {
                if (first == HifAck || first == HifNak) {
                    std::lock_guard lock(FMutex);
                    FReplies += pending[0];
                }
                pending.erase(0, 1);
                continue;
            }
            size_t etb = pending.find(static_cast<char>(HifEtb));
            if (etb == std::string::npos || etb + 3 >= pending.size())
                return;
            std::string text = pending.substr(1, etb - 1);
            bool good = HifFrame(text) == pending.substr(0, etb + 4);
            pending.erase(0, etb + 4);
            uint8_t answer = good ? HifAck : HifNak;
            {
                std::lock_guard lock(FMutex);
                if (good && !FPlan.empty()) {
                    answer = FPlan.front();
                    FPlan.pop_front();
                }
            }
            if (answer != 0 && !FSilent)
                Send(std::string(1, static_cast<char>(answer)));
            // Recorded once answered: a test that waits for the frame and
            // then sends its own frames sends them after the answer, as a
            // device would. Recorded first, the answer could follow the
            // test's frame on the line, and the component would take it for
            // noise and send the command again.
            if (good) {
                std::lock_guard lock(FMutex);
                FFrames.push_back(text);
            }
        }
    }

    int FMaster;
    mutable std::mutex FMutex;
    std::deque<uint8_t> FPlan;
    std::vector<std::string> FFrames;
    std::string FReplies;
    std::atomic<bool> FSilent { false };
    std::atomic<bool> FStop { false };
    std::thread FThread;
};
