/*
 * Drives a serial port through the system's terminal interface and translates between the
 * port-neutral TSerialState and termios. Open locks the descriptor, puts it in raw non-blocking
 * mode and hands it to a TSerialDevice, which closes it at the end of its life. Since the
 * descriptor does not block, reads and writes try first and poll for the time left only when
 * nothing moved. Settings go through StateToTermios, which changes the current termios rather than
 * building a new one, so the raw mode set by Open survives. Callers reach all this through a
 * replaceable service, which is the system's ports until another is set.
 */
#include "platform/serial/serial_device.h"
#include "platform/serial/serial_termios.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

struct TBaud {
    int Rate;
    speed_t Code;
};

// Searched both ways: by code when settings are read, by rate when they are checked and applied. A
// rate without an entry is refused by SerialStateValid.
constexpr TBaud Bauds[] = {
    { 50, B50 }, { 75, B75 }, { 110, B110 }, { 134, B134 }, { 150, B150 }, { 200, B200 }, { 300, B300 },
    { 600, B600 }, { 1200, B1200 }, { 1800, B1800 }, { 2400, B2400 }, { 4800, B4800 }, { 9600, B9600 },
    { 19200, B19200 }, { 38400, B38400 }, { 57600, B57600 }, { 115200, B115200 }, { 230400, B230400 },
    { 460800, B460800 }, { 500000, B500000 }, { 576000, B576000 }, { 921600, B921600 },
    { 1000000, B1000000 }, { 1152000, B1152000 }, { 1500000, B1500000 }, { 2000000, B2000000 },
};

// The slave side of a pseudo-terminal (major numbers 136 to 143).
bool IsPseudoTerminal(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

// Steady time, so that setting the system clock neither stretches nor cuts short a timeout that is
// running.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A negative time would make poll wait without end, so it counts as zero. Poll also reports errors
// and hang-ups that were not asked for; these give false unless the wanted event came with them.
bool WaitFor(int fd, short events, int ms)
{
    pollfd p { fd, events, 0 };
    return ::poll(&p, 1, ms < 0 ? 0 : ms) == 1 && (p.revents & events);
}

}

// Takes over the descriptor: from here on the destructor closes it.
TSerialDevice::TSerialDevice(int fd, std::string path)
    : FFd(fd)
    , FPath(std::move(path))
{
}

// Reads errno, so it has to follow the failed system call before another call can change it.
void TSerialDevice::Fail(const std::string& what)
{
    FLastReason = std::strerror(errno);
    FLastError = what + ": " + FLastReason;
}

TSerialDevice::~TSerialDevice()
{
    if (FFd >= 0)
        ::close(FFd);
}

std::unique_ptr<TSerialDevice> TSerialDevice::Open(const std::string& path, std::string& error, std::string* reason)
{
    // The two texts can differ: error gets the words passed in, while reason gets the system's own
    // words for the code.
    auto fail = [&](int code, const std::string& words) {
        error = "Cannot open " + path + ": " + words;
        if (reason)
            *reason = std::strerror(code);
    };
    // O_NONBLOCK keeps the open from waiting for a carrier and later reads and writes from
    // blocking past their timeouts. O_NOCTTY keeps the port from becoming the program's
    // controlling terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int code = errno;
        fail(code, std::strerror(code));
        return nullptr;
    }
    termios t {};
    if (!::isatty(fd) || ::tcgetattr(fd, &t) != 0) {
        // The system's words for a file that is no terminal.
        fail(ENOTTY, "not a serial device");
        ::close(fd);
        return nullptr;
    }
    // One program per port: a second one would take the other's replies.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close can overwrite it. The lock belongs to the open descriptor and goes
        // when that is closed.
        int code = errno;
        fail(code, std::strerror(code));
        ::close(fd);
        return nullptr;
    }
    ::ioctl(fd, TIOCEXCL);
    // Raw input: bytes must arrive as they were sent. With ICRNL left on, for instance, a received
    // 13 would be read as 10. IXON and IXOFF are left alone here because they are settings of
    // TSerialState.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IMAXBEL);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    // CREAD turns the receiver on; CLOCAL ignores the carrier line, so a device that does not
    // raise it can still be used.
    t.c_cflag |= CREAD | CLOCAL;
    // With both at zero a read returns at once with what is there, possibly nothing. Read
    // therefore takes a result of 0 as "no data yet", not as the end.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        int code = errno;
        error = "Cannot set up " + path + ": " + std::strerror(code);
        if (reason)
            *reason = std::strerror(code);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TSerialDevice>(new TSerialDevice(fd, path));
}

// A speed missing from the table gives BaudRate 0, which SerialStateValid would refuse if the
// state were applied again.
TSerialState StateFromTermios(const termios& t)
{
    TSerialState state;
    speed_t speed = cfgetospeed(&t);
    state.BaudRate = 0;
    for (const TBaud& b : Bauds)
        if (b.Code == speed)
            state.BaudRate = b.Rate;
    switch (t.c_cflag & CSIZE) {
    case CS5: state.ByteSize = 5; break;
    case CS6: state.ByteSize = 6; break;
    case CS7: state.ByteSize = 7; break;
    default: state.ByteSize = 8; break;
    }
    // CMSPAR changes the meaning of PARODD: with it the bit selects mark or space, without it odd
    // or even.
    if (!(t.c_cflag & PARENB))
        state.Parity = TSerialParity::None;
    else if (t.c_cflag & CMSPAR)
        state.Parity = (t.c_cflag & PARODD) ? TSerialParity::Mark : TSerialParity::Space;
    else
        state.Parity = (t.c_cflag & PARODD) ? TSerialParity::Odd : TSerialParity::Even;
    // One flag covers both longer framings, so a state set with 5 data bits and OneAndHalf reads
    // back as Two.
    state.StopBits = (t.c_cflag & CSTOPB) ? TSerialStopBits::Two : TSerialStopBits::One;
    state.ParityCheck = (t.c_iflag & INPCK) != 0;
    state.CtsFlow = (t.c_cflag & CRTSCTS) != 0;
    state.XonXoffOut = (t.c_iflag & IXON) != 0;
    state.XonXoffIn = (t.c_iflag & IXOFF) != 0;
    return state;
}

namespace {

const TBaud* FindBaud(int rate)
{
    for (const TBaud& b : Bauds)
        if (b.Rate == rate)
            return &b;
    return nullptr;
}

}

// Stops at the first setting that does not fit and names it in error; error is untouched when the
// state is valid.
bool SerialStateValid(const TSerialState& state, std::string& error)
{
    if (!FindBaud(state.BaudRate)) {
        error = "no such rate: " + std::to_string(state.BaudRate) + " baud";
        return false;
    }
    if (state.ByteSize < 5 || state.ByteSize > 8) {
        error = "no such character size: " + std::to_string(state.ByteSize) + " data bits";
        return false;
    }
    if (state.StopBits == TSerialStopBits::OneAndHalf && state.ByteSize != 5) {
        error = "1.5 stop bits need 5 data bits, not " + std::to_string(state.ByteSize);
        return false;
    }
    return true;
}

// Expects t to hold the port's current settings and changes only the bits that TSerialState
// describes. A refused state leaves t as it was.
bool StateToTermios(const TSerialState& state, termios& t, std::string& error)
{
    if (!SerialStateValid(state, error))
        return false;
    const TBaud* baud = FindBaud(state.BaudRate);
    tcflag_t size = state.ByteSize == 5 ? CS5 : state.ByteSize == 6 ? CS6 : state.ByteSize == 7 ? CS7 : CS8;
    cfsetispeed(&t, baud->Code);
    cfsetospeed(&t, baud->Code);
    // Cleared first because the character size is a field of several bits: adding CS7 to a field
    // that holds CS8 would leave CS8.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= size;
    switch (state.Parity) {
    case TSerialParity::None: break;
    case TSerialParity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case TSerialParity::Even: t.c_cflag |= PARENB; break;
    case TSerialParity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case TSerialParity::Space: t.c_cflag |= PARENB | CMSPAR; break;
    }
    // With five data bits the line sends one and a half stop bits for
    // "two"; with more there is no such framing (refused above).
    if (state.StopBits != TSerialStopBits::One)
        t.c_cflag |= CSTOPB;
    if (state.CtsFlow)
        t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~static_cast<tcflag_t>(INPCK | IXON | IXOFF);
    if (state.ParityCheck)
        t.c_iflag |= INPCK;
    if (state.XonXoffOut)
        t.c_iflag |= IXON;
    if (state.XonXoffIn)
        t.c_iflag |= IXOFF;
    return true;
}

bool TSerialDevice::GetState(TSerialState& state)
{
    termios t {};
    if (::tcgetattr(FFd, &t) != 0) {
        Fail("Cannot read the settings of " + FPath);
        return false;
    }
    state = StateFromTermios(t);
    return true;
}

bool TSerialDevice::SetState(const TSerialState& state)
{
    termios t {};
    if (::tcgetattr(FFd, &t) != 0) {
        Fail("Cannot read the settings of " + FPath);
        return false;
    }
    std::string why;
    if (!StateToTermios(state, t, why)) {
        FLastError = "Cannot set up " + FPath + ": " + why;
        // The state was refused before any system call, so there are no system words to report.
        FLastReason.clear();
        return false;
    }
    if (::tcsetattr(FFd, TCSANOW, &t) != 0) {
        // A pseudo-terminal frames no bits on a line. Some systems drop the
        // parity enable bit asked of one, and refuse a request when that is
        // all it would change, as on a second opening of the same terminal:
        // the other settings are applied without it.
        if (errno == EINVAL && IsPseudoTerminal(FFd)) {
            t.c_cflag &= ~static_cast<tcflag_t>(PARENB);
            if (::tcsetattr(FFd, TCSANOW, &t) == 0)
                return true;
            // The second attempt may have changed errno; the failure reported is the first one.
            errno = EINVAL;
        }
        Fail("Cannot change the settings of " + FPath);
        return false;
    }
    return true;
}

// Waits up to totalMs for the first byte, then at most intervalMs for each further one, within the
// same total. With 1000 and 20, four bytes of ten arriving at 300 ms are returned at about 320 ms.
// A total of 0 takes only what has already arrived. The result is -1 only when reading failed
// before any byte came; after that the count is returned.
int TSerialDevice::Read(uint8_t* buffer, int count, int totalMs, int intervalMs)
{
    int done = 0;
    int64_t end = NowMs() + totalMs;
    while (done < count) {
        ssize_t n = ::read(FFd, buffer + done, static_cast<size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Fail("Cannot read from " + FPath);
            return done > 0 ? done : -1;
        }
        int64_t left = end - NowMs();
        int wait = static_cast<int>(done > 0 ? std::min<int64_t>(left, intervalMs) : left);
        if (wait <= 0 || !WaitFor(FFd, POLLIN, wait))
            break;
    }
    return done;
}

// Returns how many bytes the system accepted by the deadline, which may be fewer than count; they
// may still be queued and not yet on the line. As in Read, -1 means a failure before the first
// byte.
int TSerialDevice::Write(const uint8_t* buffer, int count, int totalMs)
{
    int done = 0;
    int64_t end = NowMs() + totalMs;
    while (done < count) {
        ssize_t n = ::write(FFd, buffer + done, static_cast<size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Fail("Cannot write to " + FPath);
            return done > 0 ? done : -1;
        }
        int64_t left = end - NowMs();
        if (left <= 0 || !WaitFor(FFd, POLLOUT, static_cast<int>(left)))
            break;
    }
    return done;
}

// A failed query counts as an empty queue.
int TSerialDevice::InQueue() const
{
    int n = 0;
    return ::ioctl(FFd, FIONREAD, &n) == 0 ? n : 0;
}

int TSerialDevice::OutQueue() const
{
    int n = 0;
    return ::ioctl(FFd, TIOCOUTQ, &n) == 0 ? n : 0;
}

bool TSerialDevice::WaitInput(int timeoutUs)
{
    pollfd p { FFd, POLLIN, 0 };
    timespec t { 0, 0 };
    // Splits microseconds into seconds and nanoseconds: 1500000 becomes 1 s and 500000000 ns. Zero
    // or less only looks, without waiting.
    if (timeoutUs > 0)
        t = { timeoutUs / 1000000, static_cast<long>(timeoutUs % 1000000) * 1000 };
    if (::ppoll(&p, 1, &t, nullptr) != 1)
        return false;
    if (p.revents & POLLIN)
        return true;
    // A hung-up line reports at once; waiting the time out keeps a caller
    // that polls in a loop from spinning.
    std::this_thread::sleep_for(std::chrono::microseconds(timeoutUs < 0 ? 0 : timeoutUs));
    return false;
}

void TSerialDevice::Purge(bool input, bool output)
{
    if (input && output)
        ::tcflush(FFd, TCIOFLUSH);
    else if (input)
        ::tcflush(FFd, TCIFLUSH);
    else if (output)
        ::tcflush(FFd, TCOFLUSH);
}

void TSerialDevice::Drain()
{
    ::tcdrain(FFd);
}

bool TSerialDevice::WaitTransmitterEmpty(int timeoutMs)
{
    // The output queue empties when the last byte enters the shift
    // register; a byte is gone only when the line status says so too. The
    // status cannot be waited on, so it is looked at every millisecond (a
    // byte takes about one at 9600 baud).
    int64_t end = NowMs() + timeoutMs;
    for (;;) {
        int queued = 0;
        if (::ioctl(FFd, TIOCOUTQ, &queued) != 0) {
            Fail("Cannot read the output queue of " + FPath);
            return false;
        }
        if (queued == 0) {
            int status = 0;
            // A driver that cannot report the line status counts as empty once its queue is.
            if (::ioctl(FFd, TIOCSERGETLSR, &status) != 0 || (status & TIOCSER_TEMT))
                return true;
        }
        // Tested after the queue, so even a timeout of 0 gets one look.
        if (NowMs() >= end) {
            FLastReason.clear();
            FLastError = "Cannot send to " + FPath + ": the transmitter did not empty in "
                + std::to_string(timeoutMs) + " ms";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Sets or clears just the given line and leaves the other modem lines as they are.
bool TSerialDevice::SetLine(int bit, bool on)
{
    if (::ioctl(FFd, on ? TIOCMBIS : TIOCMBIC, &bit) != 0) {
        Fail("Cannot set the modem lines of " + FPath);
        return false;
    }
    return true;
}

bool TSerialDevice::SetDTR(bool on)
{
    return SetLine(TIOCM_DTR, on);
}

bool TSerialDevice::SetRTS(bool on)
{
    return SetLine(TIOCM_RTS, on);
}

// A failed query gives 0, the same as all four lines being off.
int TSerialDevice::ModemStatus() const
{
    int bits = 0;
    if (::ioctl(FFd, TIOCMGET, &bits) != 0)
        return 0;
    return ((bits & TIOCM_CTS) ? SerialCts : 0) | ((bits & TIOCM_DSR) ? SerialDsr : 0)
        | ((bits & TIOCM_RI) ? SerialRing : 0) | ((bits & TIOCM_CD) ? SerialRlsd : 0);
}

// Needs only InQueue: with nothing queued it sleeps the whole time and looks once more, so input
// arriving early is noticed only at the end.
bool TSerialPort::WaitInput(int timeoutUs)
{
    if (InQueue() > 0)
        return true;
    std::this_thread::sleep_for(std::chrono::microseconds(timeoutUs < 0 ? 0 : timeoutUs));
    return InQueue() > 0;
}

// Both steps share one deadline: with 100 ms in total, a write that takes 30 leaves 70 for
// emptying. True needs every byte accepted and the transmitter empty; written tells how many were
// accepted even when the result is false, and is 0 after a failure.
bool TSerialPort::WriteAndWaitEmpty(const uint8_t* buffer, int count, int totalMs, int* written)
{
    int64_t end = NowMs() + totalMs;
    int n = Write(buffer, count, totalMs);
    if (written)
        *written = n < 0 ? 0 : n;
    if (n < 0)
        return false;
    int64_t left = end - NowMs();
    bool empty = WaitTransmitterEmpty(static_cast<int>(left < 0 ? 0 : left));
    return empty && n == count;
}

namespace {

class TSystemSerialService final : public TSerialService {
public:
    std::unique_ptr<TSerialPort> Open(const std::string& path, std::string& error,
        std::string* reason = nullptr) override
    {
        return TSerialDevice::Open(path, error, reason);
    }
};

TSystemSerialService SystemSerialService;
std::atomic<TSerialService*> CurrentSerialService { &SystemSerialService };

}

TSerialService& SerialService()
{
    return *CurrentSerialService.load();
}

// Null brings the system's service back. The previous service is returned so that the caller can
// restore it; none is deleted here, so a service must outlive its use.
TSerialService* SetSerialService(TSerialService* service)
{
    return CurrentSerialService.exchange(service ? service : &SystemSerialService);
}
