#pragma once

#include "report/core/xml/xml_item.h"

#include <memory>
#include <string>

class TStream;

// A tree of elements with its backing streams. Unloadable elements may move
// their children out of memory into a swap file (UnloadItem) and back
// (LoadItem); a document partially loaded from a stream leaves marked
// elements in that stream until they are needed. Writing always writes
// unloaded elements in full.
class TvezXMLDocument final {
public:
    TvezXMLDocument();
    // Removes the swap file.
    ~TvezXMLDocument();
    TvezXMLDocument(const TvezXMLDocument&) = delete;
    TvezXMLDocument& operator=(const TvezXMLDocument&) = delete;

    // Empties the root (its name stays) and lets the backing streams go.
    void Clear();

    // Reads the header and the root element with every descendant; the
    // caller keeps the stream. A malformed, cut or too deeply nested
    // document raises TvezInvalidXMLException and leaves the tree as it was.
    void LoadFromStream(TStream& stream);
    // Partial loading: elements marked ld="0" keep their children in the
    // stream, which the document keeps as its backing stream.
    void LoadFromStream(std::unique_ptr<TStream> stream);
    void SaveToStream(TStream& stream);
    // Partial loading from a file, which stays open as the backing stream.
    void LoadFromFile(const std::string& fileName);
    // Writes a temporary file in the same folder, flushes it and renames it
    // over fileName, so a failure at any point keeps the old file; then
    // loads the new file partially, so unloaded elements refer to it.
    void SaveToFile(const std::string& fileName);

    // Makes the swap file, once: a new file named "vez" and unique
    // characters in SwapFolder or the temporary folder.
    void CreateTempFile();
    // Lets the backing streams go and deletes the swap file.
    void DeleteTempFile();
    // Brings an unloaded element's children back (Text as it is now).
    void LoadItem(TvezXMLItem* item);
    // Moves a loaded, unloadable element's children to the swap file. With
    // unchanged the caller states that it has not changed the element since
    // LoadItem read it: it is then only cleared and reads back from where
    // it was read (the stream partially loaded from, which is never written
    // into, or the swap file), so that evicting it again and again neither
    // writes nor grows the swap file.
    void UnloadItem(TvezXMLItem* item, bool unchanged = false);

    TvezXMLItem* GetRoot() const { return FRoot.get(); }
    bool GetIndentOutput() const { return FIndentOutput; }
    void SetIndentOutput(bool indent) { FIndentOutput = indent; }
    const std::string& GetSwapFolder() const { return FSwapFolder; }
    void SetSwapFolder(std::string folder) { FSwapFolder = std::move(folder); }
    // The swap file's path; empty while there is none.
    const std::string& GetSwapFileName() const { return FSwapFileName; }

private:
    void Load(TStream& stream, bool partial);
    static int DepthOf(const TvezXMLItem* item);

    std::unique_ptr<TvezXMLItem> FRoot;
    bool FIndentOutput { false };
    std::string FSwapFolder;
    std::string FSwapFileName;
    // The stream partially loaded from, and the swap file.
    std::unique_ptr<TStream> FSource;
    std::unique_ptr<TStream> FSwap;
};
