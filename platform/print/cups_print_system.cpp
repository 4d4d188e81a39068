/*
 * Implements the print system on CUPS: lists printers, reads what one of them offers and submits
 * documents to it. Every call fetches the destinations afresh, so no printer data is kept between
 * calls. Details and Submit open a TDestSession whose destination points into that list, so the
 * list must outlive the session. Submit turns the options into CUPS name and value pairs, then
 * creates a job, starts its document, writes the bytes and finishes it, raising EPrintError when a
 * step fails. Callers reach the object through PrintSystem, which SetPrintSystem can point
 * elsewhere.
 */
#include "platform/print/print_system.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

#include <algorithm>
#include <cmath>

namespace {

// Sizes and margins come in hundredths of a millimetre.
double Millimetres(int hundredths) { return hundredths / 100.0; }

// What failed in the program's language, then the print system's reason in
// its own words.
std::string LastError(const std::string& what, const std::string& printer)
{
    const char* reason = cupsLastErrorString();
    return what + " \"" + printer + "\": " + (reason && *reason ? reason : "система печати не назвала причину");
}

// The list of destinations of the scheduler, freed with the object.
class TDestList final {
public:
    TDestList() { FCount = cupsGetDests2(CUPS_HTTP_DEFAULT, &FDests); }
    ~TDestList() { cupsFreeDests(FCount, FDests); }
    TDestList(const TDestList&) = delete;
    TDestList& operator=(const TDestList&) = delete;

    int Count() const { return FCount; }
    cups_dest_t& At(int i) { return FDests[i]; }
    // The instance is part of the name: queue "office" with instance "draft" becomes
    // "office/draft". Find compares this same form, so a name from PrinterNames or DefaultPrinter
    // can be handed to Details and Submit.
    static std::string NameOf(const cups_dest_t& dest)
    {
        std::string name = dest.name ? dest.name : "";
        if (dest.instance)
            name += std::string("/") + dest.instance;
        return name;
    }
    cups_dest_t* Find(const std::string& name)
    {
        for (int i = 0; i < FCount; ++i)
            if (NameOf(FDests[i]) == name)
                return &FDests[i];
        return nullptr;
    }

private:
    cups_dest_t* FDests { nullptr };
    int FCount { 0 };
};

// A connection to one printer's scheduler and what it says of the printer.
class TDestSession final {
public:
    // Throws when the printer is not found or its information cannot be read. The destructor does
    // not run then, but FInfo is still null and nothing is left to free.
    TDestSession(TDestList& list, const std::string& printer)
    {
        FDest = list.Find(printer);
        if (!FDest)
            throw EPrintError("Принтер \"" + printer + "\" больше не установлен");
        // The scheduler that listed the printer answers for it (and takes
        // its jobs), over the program's one connection to it.
        FInfo = cupsCopyDestInfo(FHttp, FDest);
        if (!FInfo)
            throw EPrintError(LastError("Не удалось прочитать настройки принтера", printer));
    }
    ~TDestSession()
    {
        if (FInfo)
            cupsFreeDestInfo(FInfo);
    }
    TDestSession(const TDestSession&) = delete;
    TDestSession& operator=(const TDestSession&) = delete;

    http_t* Http() const { return FHttp; }
    cups_dest_t* Dest() const { return FDest; }
    cups_dinfo_t* Info() const { return FInfo; }

private:
    cups_dest_t* FDest { nullptr };
    http_t* FHttp { CUPS_HTTP_DEFAULT };
    cups_dinfo_t* FInfo { nullptr };
};

void ReadPapers(TDestSession& s, TPrinterDetails& details)
{
    // The list is taken whole, however many sizes the driver offers.
    int count = cupsGetDestMediaCount(s.Http(), s.Dest(), s.Info(), CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; ++i) {
        cups_size_t size {};
        // A size that cannot be read is passed over, so Papers may hold fewer entries than count
        // and its positions need not match the CUPS indexes.
        if (!cupsGetDestMediaByIndex(s.Http(), s.Dest(), s.Info(), i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            continue;
        TPrintPaper paper;
        paper.Key = size.media;
        const char* shown = cupsLocalizeDestMedia(s.Http(), s.Dest(), s.Info(), CUPS_MEDIA_FLAGS_DEFAULT, &size);
        // CUPS length becomes Height: A4 arrives as width 21000 and length 29700 and is stored as
        // 210 by 297.
        paper.Width = Millimetres(size.width);
        paper.Height = Millimetres(size.length);
        paper.Name = UserPaperName(paper.Key, shown ? shown : "", paper.Width, paper.Height);
        paper.Left = Millimetres(size.left);
        paper.Top = Millimetres(size.top);
        paper.Right = Millimetres(size.right);
        paper.Bottom = Millimetres(size.bottom);
        paper.WindowsId = WindowsPaperId(paper.Width, paper.Height);
        details.Papers.push_back(std::move(paper));
    }
    DistinctPaperNames(details.Papers);
    cups_size_t standard {};
    // Key above is the same media string, so DefaultPaper can be matched against Papers; without a
    // default the field stays as it was.
    if (cupsGetDestMediaDefault(s.Http(), s.Dest(), s.Info(), CUPS_MEDIA_FLAGS_DEFAULT, &standard))
        details.DefaultPaper = standard.media;
}

void ReadBins(TDestSession& s, TPrinterDetails& details)
{
    // A printer without this attribute gives null, counted as zero sources. The attribute belongs
    // to the session's information and is not freed here.
    ipp_attribute_t* sources = cupsFindDestSupported(s.Http(), s.Dest(), s.Info(), "media-source");
    for (int i = 0, n = sources ? ippGetCount(sources) : 0; i < n; ++i) {
        const char* key = ippGetString(sources, i, nullptr);
        if (!key)
            continue;
        const char* shown = cupsLocalizeDestValue(s.Http(), s.Dest(), s.Info(), "media-source", key);
        details.Bins.push_back({ key, shown && *shown ? shown : key, WindowsBinId(key) });
    }
}

void ReadResolution(TDestSession& s, TPrinterDetails& details)
{
    // The default resolution is preferred; failing that, the first of the supported ones is taken.
    // An attribute of another type leaves both fields untouched.
    ipp_attribute_t* res = cupsFindDestDefault(s.Http(), s.Dest(), s.Info(), "printer-resolution");
    if (!res)
        res = cupsFindDestSupported(s.Http(), s.Dest(), s.Info(), "printer-resolution");
    if (res && ippGetValueTag(res) == IPP_TAG_RESOLUTION) {
        ipp_res_t units {};
        int y = 0;
        int x = ippGetResolution(res, 0, &y, &units);
        if (units == IPP_RES_PER_CM) {
            // 118 dots per centimetre make 299.72 per inch, which rounds to 300; truncation would
            // give 299.
            x = static_cast<int>(std::lround(x * 2.54));
            y = static_cast<int>(std::lround(y * 2.54));
        }
        details.ResolutionX = x;
        details.ResolutionY = y;
    }
}

// Qt's device for the printer, asked apart from the driver: a printer whose
// driver tells no resolution may still be drawn on at the device's.
int DeviceResolution(const std::string& printer)
{
    // Gives 0 when Qt does not know the printer or cannot make a valid device for it; a negative
    // resolution also becomes 0.
    QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printer));
    if (info.isNull())
        return 0;
    QPrinter device(info, QPrinter::HighResolution);
    return device.isValid() ? std::max(0, device.resolution()) : 0;
}

class TCupsPrintSystem final : public IPrintSystem {
public:
    std::vector<std::string> PrinterNames() override
    {
        TDestList list;
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i)
            names.push_back(TDestList::NameOf(list.At(i)));
        return names;
    }

    std::string DefaultPrinter() override
    {
        TDestList list;
        for (int i = 0; i < list.Count(); ++i)
            if (list.At(i).is_default)
                return TDestList::NameOf(list.At(i));
        return {};
    }

    TPrinterDetails Details(const std::string& printer) override
    {
        TDestList list;
        TDestSession session(list, printer);
        TPrinterDetails details;
        ReadPapers(session, details);
        ReadBins(session, details);
        ReadResolution(session, details);
        details.DeviceResolution = DeviceResolution(printer);
        const char* orientation = cupsGetOption("orientation-requested", session.Dest()->num_options,
            session.Dest()->options);
        // In IPP, 4 means landscape; an unset option or another value counts as not landscape.
        details.DefaultLandscape = orientation && std::string(orientation) == "4";
        details.CanDuplex = cupsCheckDestSupported(session.Http(), session.Dest(), session.Info(), "sides",
            "two-sided-long-edge");
        return details;
    }

    int Submit(const std::string& printer, const std::string& title, const std::string& format,
        std::string_view document, const TPrintJobOptions& options) override
    {
        TDestList list;
        TDestSession s(list, printer);
        int count = 0;
        cups_option_t* opts = nullptr;
        AddOptions(options, format, count, opts);
        // Frees the options on each way out, the throws below included. It holds references, so it
        // sees the count and pointer as they are at that moment.
        struct TOptionsGuard {
            int& Count;
            cups_option_t*& Options;
            ~TOptionsGuard() { cupsFreeOptions(Count, Options); }
        } guard { count, opts };

        int job = 0;
        // Statuses up to IPP_STATUS_OK_CONFLICTING mean the job was accepted, perhaps with some
        // options ignored or replaced. A job id of 0 or less is a failure as well.
        if (cupsCreateDestJob(s.Http(), s.Dest(), s.Info(), &job, title.c_str(), count, opts) > IPP_STATUS_OK_CONFLICTING
            || job <= 0)
            throw EPrintError(LastError("Задание отклонено принтером", printer));
        // The closing 1 marks this as the job's last document; HTTP_STATUS_CONTINUE means the
        // scheduler is ready for the data.
        if (cupsStartDestDocument(s.Http(), s.Dest(), s.Info(), job, title.c_str(), format.c_str(), count, opts, 1)
            != HTTP_STATUS_CONTINUE)
            throw EPrintError(LastError("Не удалось отправить задание на принтер", printer));
        if (!document.empty()
            && cupsWriteRequestData(s.Http(), document.data(), document.size()) != HTTP_STATUS_CONTINUE) {
            cupsFinishDestDocument(s.Http(), s.Dest(), s.Info());
            throw EPrintError(LastError("Задание прервано при отправке на принтер", printer));
        }
        // The final verdict on the document comes only here, so a complete write is not yet
        // success.
        if (cupsFinishDestDocument(s.Http(), s.Dest(), s.Info()) > IPP_STATUS_OK_CONFLICTING)
            throw EPrintError(LastError("Задание не принято принтером", printer));
        return job;
    }

private:
    static void AddOptions(const TPrintJobOptions& o, const std::string& format, int& count, cups_option_t*& opts)
    {
        // A paper key wins over a size. Without a key, both dimensions must be positive, or no
        // media option is added.
        if (!o.PaperKey.empty())
            count = cupsAddOption("media", o.PaperKey.c_str(), count, &opts);
        else if (o.PaperWidth > 0 && o.PaperHeight > 0) {
            // Hundredths of a millimetre keep the size exact; the scheduler
            // takes the "mm" suffix with decimals.
            std::string custom = "custom_" + FormatMM(o.PaperWidth) + "x" + FormatMM(o.PaperHeight) + "mm";
            count = cupsAddOption("media", custom.c_str(), count, &opts);
        }
        // Pages of a PDF carry their own orientation; only raw jobs need the option.
        if (format != PrintFormatPdf && o.Landscape)
            count = cupsAddOption("orientation-requested", "4", count, &opts);
        if (o.Copies > 1)
            count = cupsAddIntegerOption("copies", o.Copies, count, &opts);
        // Unchanged adds nothing, while OneSided is sent explicitly and so can override a
        // two-sided default.
        switch (o.Sides) {
        case TPrintSides::Unchanged:
            break;
        case TPrintSides::OneSided:
            count = cupsAddOption("sides", "one-sided", count, &opts);
            break;
        case TPrintSides::LongEdge:
            count = cupsAddOption("sides", "two-sided-long-edge", count, &opts);
            break;
        case TPrintSides::ShortEdge:
            count = cupsAddOption("sides", "two-sided-short-edge", count, &opts);
            break;
        }
        if (!o.BinKey.empty())
            count = cupsAddOption("media-source", o.BinKey.c_str(), count, &opts);
    }

    static std::string FormatMM(double mm)
    {
        // Rounding to whole hundredths first keeps binary fractions out of the text: 215.9 becomes
        // 21590 and then "215.90", while 210 gives plain "210". The added zero keeps 100.05 from
        // turning into "100.5".
        long hundredths = std::lround(mm * 100);
        std::string text = std::to_string(hundredths / 100);
        if (hundredths % 100)
            text += "." + std::string(hundredths % 100 < 10 ? "0" : "") + std::to_string(hundredths % 100);
        return text;
    }
};

TCupsPrintSystem RealSystem;
IPrintSystem* Current = &RealSystem;

} // namespace

IPrintSystem& PrintSystem() { return *Current; }

// Null puts the CUPS system back. The result is the previous system, or null if that was the CUPS
// one, so passing it in again restores what was there: starting from CUPS, setting A returns null
// and then setting B returns A. Only the pointer is stored and nothing is deleted here, so a
// replacement must live as long as it is current.
IPrintSystem* SetPrintSystem(IPrintSystem* system)
{
    IPrintSystem* old = Current == &RealSystem ? nullptr : Current;
    Current = system ? system : &RealSystem;
    return old;
}
