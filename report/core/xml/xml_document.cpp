/*
 * Loads, saves and swaps an element tree whose unloaded parts live in one of two streams: the
 * source it was partially loaded from or a swap file. An unloaded element finds its children by an
 * offset and by FInSwapFile, which tells the stream that offset belongs to. LoadItem reads them
 * back, and UnloadItem appends them to the swap file or, when they are unchanged, just drops them.
 * Replacing the tree also lets both streams go, as the old offsets mean nothing for the new one.
 */
#include "report/core/xml/xml_document.h"

#include "platform/core/file_stream.h"
#include "platform/core/swap_file.h"
#include "report/core/xml/xml_reader.h"
#include "report/core/xml/xml_writer.h"

namespace {

constexpr char SwapPrefix[] = "vez";

// Keeps a stream's position across a read elsewhere in it: a writer may
// be appending to the swap file while an element inside what it writes is
// read back from it.
class TPositionKeeper final {
public:
    explicit TPositionKeeper(TStream& stream)
        : FStream(stream)
        , FPosition(stream.GetPosition())
    {
    }
    ~TPositionKeeper()
    {
        // An exception leaving a destructor would end the program, so a failed seek is swallowed
        // here.
        try {
            FStream.SetPosition(FPosition);
        } catch (const Exception&) {
            // The read failed on this stream already and raised that.
            return;
        }
    }
    TPositionKeeper(const TPositionKeeper&) = delete;
    TPositionKeeper& operator=(const TPositionKeeper&) = delete;

private:
    TStream& FStream;
    int64_t FPosition;
};

}

TvezXMLDocument::TvezXMLDocument()
    : FRoot(TvezXMLItem::NewRoot())
{
}

TvezXMLDocument::~TvezXMLDocument() { DeleteTempFile(); }

void TvezXMLDocument::Clear()
{
    FRoot->Clear();
    DeleteTempFile();
}

int TvezXMLDocument::DepthOf(const TvezXMLItem* item)
{
    // The root has depth 0 and its children 1. LoadItem passes this on because the element it
    // rereads is not the document's root.
    int depth = 0;
    for (const TvezXMLItem* p = item->GetParent(); p; p = p->GetParent())
        ++depth;
    return depth;
}

void TvezXMLDocument::Load(TStream& stream, bool partial)
{
    auto root = TvezXMLItem::NewRoot();
    {
        TvezXMLReader reader(stream);
        reader.ReadHeader();
        reader.ReadRootItem(*root, !partial, TvezXMLClosing::Required);
    }
    // Done only after the new tree was read in full: an exception before this line leaves the old
    // tree with its streams. The root returned by GetRoot earlier is destroyed by the next
    // statement.
    DeleteTempFile();
    FRoot = std::move(root);
}

void TvezXMLDocument::LoadFromStream(TStream& stream) { Load(stream, false); }

void TvezXMLDocument::LoadFromStream(std::unique_ptr<TStream> stream)
{
    // Load must come first, since it drops the current FSource; a stream stored before it would be
    // destroyed there.
    Load(*stream, true);
    FSource = std::move(stream);
}

void TvezXMLDocument::SaveToStream(TStream& stream)
{
    TvezXMLWriter writer(stream);
    writer.SetIndentOutput(FIndentOutput);
    // Gives the writer the document through which children of unloaded elements can be reached.
    writer.SetDocument(this);
    writer.WriteHeader();
    writer.WriteRootItem(*FRoot);
}

void TvezXMLDocument::LoadFromFile(const std::string& fileName)
{
    LoadFromStream(std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite));
}

void TvezXMLDocument::SaveToFile(const std::string& fileName)
{
    {
        // The inner scope closes the file before it is opened again for reading. The old source
        // stays open meanwhile, as unloaded elements are still read from it during the save.
        TFileStream file(fileName, fmCreate);
        SaveToStream(file);
        file.Commit();
    }
    LoadFromFile(fileName);
}

void TvezXMLDocument::CreateTempFile()
{
    if (FSwap)
        return;
    std::string path = CreateSwapFile(FSwapFolder, SwapPrefix);
    try {
        FSwap = std::make_unique<TFileStream>(path, fmOpenReadWrite);
    } catch (const Exception&) {
        RemoveSwapFile(path);
        throw;
    }
    FSwapFileName = path;
}

void TvezXMLDocument::DeleteTempFile()
{
    // The streams are closed before the file is removed. Elements still unloaded lose their
    // backing, and LoadItem then returns without loading them.
    FSource.reset();
    FSwap.reset();
    if (!FSwapFileName.empty()) {
        RemoveSwapFile(FSwapFileName);
        FSwapFileName.clear();
    }
}

void TvezXMLDocument::LoadItem(TvezXMLItem* item)
{
    if (item->GetLoaded() || !item->GetUnloadable())
        return;
    TStream* stream = item->FInSwapFile ? FSwap.get() : FSource.get();
    if (!stream)
        return;
    // Name and text may have changed since the children were written out, so the current ones are
    // put back over what the stream holds.
    std::string name = item->GetName();
    std::string text(item->GetText());
    try {
        TPositionKeeper keeper(*stream);
        TvezXMLReader reader(*stream);
        reader.SetPosition(item->GetOffset());
        reader.ReadRootItem(*item, true, TvezXMLClosing::Optional, DepthOf(item));
    } catch (...) {
        // A backing stream that no longer reads back leaves the element
        // unloaded as it was, not half filled.
        item->Clear();
        item->SetName(name);
        item->SetText(text);
        item->SetLoaded(false);
        throw;
    }
    item->SetName(std::move(name));
    item->SetText(std::move(text));
    item->SetLoaded(true);
    // Records that the stream still has a copy at the offset, which lets UnloadItem skip writing
    // when nothing changed.
    item->FBacked = true;
}

void TvezXMLDocument::UnloadItem(TvezXMLItem* item, bool unchanged)
{
    if (!item->GetLoaded() || !item->GetUnloadable())
        return;
    if (unchanged && item->FBacked && (item->FInSwapFile ? FSwap != nullptr : FSource != nullptr)) {
        item->Clear();
        return;
    }
    CreateTempFile();
    // Each write goes to the end, and earlier copies of the element stay in the file until it is
    // deleted.
    int64_t offset = FSwap->Seek(0, TSeekOrigin::soEnd);
    TvezXMLWriter writer(*FSwap);
    writer.SetDocument(this);
    writer.WriteRootItem(*item);
    // Children are dropped only after the write succeeded, so a failure keeps them in memory. The
    // offset and FInSwapFile must change together, or LoadItem would seek in the wrong stream.
    item->Clear();
    item->SetOffset(offset);
    item->FInSwapFile = true;
}
