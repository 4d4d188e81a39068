#pragma once

#include "platform/core/exception.h"

#include <string>
#include <string_view>
#include <vector>

// The machine's printers as the print system knows them, and the one door
// through which finished jobs leave the program. The real service talks to
// the CUPS scheduler; tests install a double (tests/support) so that no job
// ever reaches a real printer.

// A job could not be handed over or was refused; the message names the
// printer and says why.
class EPrintError : public Exception {
public:
    using Exception::Exception;
};

// One paper size a printer offers, in millimetres, portrait.
struct TPrintPaper {
    std::string Key;          // the system's media name ("iso_a4_210x297mm")
    std::string Name;         // the name the driver shows
    int WindowsId { 0 };      // the Windows paper number of this size, 0 when it has none
    double Width { 0 };
    double Height { 0 };
    // The driver's minimum margins on this paper.
    double Left { 0 }, Top { 0 }, Right { 0 }, Bottom { 0 };
};

// One paper source of a printer.
struct TPrintBin {
    std::string Key;          // the system's name ("tray-1")
    std::string Name;         // the name the driver shows
    int WindowsId { 0 };      // the Windows bin number, 0 when it has none
};

struct TPrinterDetails {
    std::vector<TPrintPaper> Papers;
    std::vector<TPrintBin> Bins;
    std::string DefaultPaper; // Key of the paper the printer starts with
    bool DefaultLandscape { false };
    // What the driver tells of its resolution (dots per inch); 0 for an
    // axis it says nothing of.
    int ResolutionX { 0 }, ResolutionY { 0 };
    // The resolution of a drawing device opened on the printer (Qt's
    // printer device), which a driver that tells none still has; 0 when no
    // device can be opened on it.
    int DeviceResolution { 0 };
    bool CanDuplex { false };
};

enum class TPrintSides { Unchanged, OneSided, LongEdge, ShortEdge };

// What a job asks of the printer as a whole.
struct TPrintJobOptions {
    std::string PaperKey;     // empty: the printer's default
    double PaperWidth { 0 }, PaperHeight { 0 }; // a custom size when PaperKey is empty and both are set
    bool Landscape { false };
    int Copies { 1 };
    TPrintSides Sides { TPrintSides::Unchanged };
    std::string BinKey;       // empty: the printer chooses
};

class IPrintSystem {
public:
    virtual ~IPrintSystem() = default;
    // The printers in the system's order.
    virtual std::vector<std::string> PrinterNames() = 0;
    // The default printer's name; empty when there is none.
    virtual std::string DefaultPrinter() = 0;
    // Reads the printer's papers, bins and resolution; throws EPrintError
    // when the printer cannot be asked (gone, scheduler down).
    virtual TPrinterDetails Details(const std::string& printer) = 0;
    // Hands a finished document to the printer: format is a MIME type
    // ("application/pdf", or "application/vnd.cups-raw" for bytes the
    // printer takes as they stand). Returns the job's number; throws
    // EPrintError when the job is refused or its transfer fails.
    virtual int Submit(const std::string& printer, const std::string& title, const std::string& format,
        std::string_view document, const TPrintJobOptions& options) = 0;
};

IPrintSystem& PrintSystem();
// Installs a replacement and returns the one it replaces; null restores the
// real service. The caller keeps ownership.
IPrintSystem* SetPrintSystem(IPrintSystem* system);

constexpr const char* PrintFormatPdf = "application/pdf";
constexpr const char* PrintFormatRaw = "application/vnd.cups-raw";

// The Windows paper number of a size in millimetres (a match within half a
// millimetre), 0 when none.
int WindowsPaperId(double width, double height);
// The Windows bin number of a paper source's system name, 0 when none.
int WindowsBinId(std::string_view key);
// The usual name of a standard paper by its Windows number; empty when the
// number names no paper known here.
std::string WindowsPaperName(int windowsId);
// The name a user knows a paper by. The driver's own name when it gives
// one; a driver that names its papers only by their system names
// ("iso_a4_210x297mm_borderless") gets the usual name of the size in the
// program's language where the toolkit has it ("A4", "Letter / ANSI A"),
// else the size in millimetres, followed by what sets the paper apart from
// the plain size ("A4 (без полей)").
std::string UserPaperName(const std::string& key, const std::string& driverName, double width, double height);
// Makes the names of a list of papers tell them apart: a name met again gets
// its count after it ("A4 (2)").
void DistinctPaperNames(std::vector<TPrintPaper>& papers);
