#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TBitmap;
class TImageList;
class TObject;
class TStream;

// The engine's built-in texts (key=text lines, UTF-8).
const char* vezBuiltInEngineTexts();

// Turns the bytes of an engine image resource (a bitmap in the engine's
// compressed container) into the bitmap's own bytes. The container lives
// above the core, so the output layer sets this at its start-up; without it
// the image getters give empty lists and record "clDecompressError".
using TvezResourceDecompressor = std::function<std::string(const std::string& packed)>;
void vezSetResourceDecompressor(TvezResourceDecompressor decompressor);

// Finds the raw bytes of a program resource by name; false when the program
// has none of that name. Set by whoever embeds the resources.
using TvezResourceFinder = std::function<bool(const std::string& name, std::string& bytes)>;
void vezSetResourceFinder(TvezResourceFinder finder);

// The engine's store of user-visible texts and tool-bar images. Every text
// is found by a key (a number or a short identifier, compared without
// regard to case); a key without a text shows the key itself, so a missing
// translation is visible but never an error.
class TvezResources final {
public:
    TvezResources();
    ~TvezResources();
    TvezResources(const TvezResources&) = delete;
    TvezResources& operator=(const TvezResources&) = delete;

    // A new key is appended; a known key gets the new text.
    void Add(const std::string& key, const std::string& text);
    // Lines key=text separated by CR LF (or LF); a line whose key or text is
    // empty is skipped.
    void AddStrings(std::string_view text);
    // The text of key, without a leading "!"; the key itself when absent.
    std::string Get(const std::string& key) const;
    void Clear();
    int Count() const { return static_cast<int>(FTexts.size()); }

    // A language file (Windows-1251 lines key=text) replaces the whole
    // table; a missing file leaves it as it is.
    void LoadFromFile(const std::string& fileName);
    void LoadFromStream(TStream& stream);
    // Copies the seventeen script engine messages from this table; one the
    // table lacks gets the script engine's own text back rather than its
    // key.
    void UpdateFSResources();
    bool HasKey(const std::string& key) const { return FKeys.count(key) != 0; }

    // The languages in folder (default: the program's folder): each
    // "*.frc" file as a name with its first letter in capitals, sorted. The
    // file of each name is kept as it was found, so a case-sensitive file
    // system finds it again.
    void BuildLanguagesList();
    void BuildLanguagesList(const std::string& folder);
    const std::vector<std::string>& GetLanguages() const { return FLanguages; }
    // The full path of the language's file; empty for a name not listed.
    std::string GetLanguageFile(const std::string& language) const;

    // The image lists, filled on the first call from the program's
    // resources "DesgnButtons", "PreviewButtons", "ObjectButtons",
    // "WizardButtons".
    TImageList* GetMainButtonImages();
    TImageList* GetDisabledButtonImages();
    TImageList* GetPreviewButtonImages();
    TImageList* GetObjectImages();
    TImageList* GetWizardImages();
    // The strip cut into the list's images and appended (with clear, the
    // list emptied first); the main-button strip holds each image followed
    // by its disabled form.
    void SetButtonImages(TBitmap& images, bool clear = false);
    void SetPreviewButtonImages(TBitmap& images, bool clear = false);
    void SetObjectImages(TBitmap& images, bool clear = false);
    void SetWizardImages(TBitmap& images, bool clear = false);

    // The help file of the engine's windows. Help asks the help service
    // for the file beside the program, at the page of the window's class
    // when it has one; the service here has no viewer.
    const std::string& GetHelpFile() const { return FHelpFile; }
    // What went wrong when an image list was last filled; empty when
    // nothing did.
    const std::string& GetImageError() const { return FImageError; }
    void Help(TObject* sender);

private:
    struct TCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    struct TLanguage {
        std::string Name;
        std::string File;
    };

    // Fills list from the named resource once.
    TImageList* Images(std::unique_ptr<TImageList>& list, const char* resource, int size, bool& loaded,
                       TImageList* disabled = nullptr);

    std::map<std::string, size_t, TCaseLess> FKeys;
    std::vector<std::string> FTexts;
    std::vector<TLanguage> FLanguageFiles;
    std::vector<std::string> FLanguages;
    std::unique_ptr<TImageList> FDisabledButtonImages;
    std::unique_ptr<TImageList> FMainButtonImages;
    std::unique_ptr<TImageList> FObjectImages;
    std::unique_ptr<TImageList> FPreviewButtonImages;
    std::unique_ptr<TImageList> FWizardImages;
    bool FMainLoaded { false };
    bool FObjectLoaded { false };
    bool FPreviewLoaded { false };
    bool FWizardLoaded { false };
    std::string FHelpFile { "DIDido.chm" };
    std::string FImageError;
};

// The one store of the process, made with the built-in table on first use.
TvezResources& vezResources();
// The text of a numbered key.
std::string vezGet(int key);
// The text of a key.
std::string vezText(const char* key);
