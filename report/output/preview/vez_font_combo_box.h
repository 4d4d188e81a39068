#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/gui/std_controls.h"
#include "report/output/preview/vez_combo_box.h"

#include <memory>
#include <string>
#include <vector>

// The font types a face in the list is marked with.
constexpr int vezTrueTypeFont = 4;
constexpr int vezDeviceFont = 2;
// The most recently used faces kept above the others, and in the registry.
constexpr int vezMRUFontCount = 5;
constexpr char vezDefaultMRUFontKey[] = "\\Software\\Zeve Vidurav\\MRUFont";

struct TvezFontFace {
    std::string Name;
    int Type { vezTrueTypeFont };
};

// A small window beside an open font list that shows the face under the
// cursor in that face.
class TvezFontPreview final : public TPanel {
public:
    static constexpr int PreviewWidth = 200;
    static constexpr int PreviewHeight = 50;

    // Made hidden, as a pop-up over parent's window.
    TvezFontPreview(TComponent* AOwner, TWinControl* parent);

    TPanel& GetPanel() { return *FPanel; }
    // Shows name written in its own face.
    void ShowFace(const std::string& name);
    // Shows the window with its top left at a screen point.
    void ShowAt(const TPoint& screenPoint);

private:
    TPanel* FPanel { nullptr };
};

// The font-name box: every installed face once, in order, below the faces
// chosen last (ShowMRU), which are remembered under MRURegKey as "Font0" …
// "Font4" with their types in "FontType0" … "FontType4".
class TvezFontComboBox : public TvezCustomComboBox {
public:
    explicit TvezFontComboBox(TComponent* AOwner);
    ~TvezFontComboBox() override;

    bool GetShowMRU() const { return FShowMRU; }
    void SetShowMRU(bool value);
    // Empty means the default key.
    const std::string& GetMRURegKey() const { return FMRURegKey; }
    void SetMRURegKey(const std::string& value) { FMRURegKey = value; }
    // The index of the last recently used entry, -1 for none.
    int GetMRUCount() const { return FMRUCount; }
    // The type of the face of item index; 0 outside the list.
    int GetFontType(int index) const;
    TvezFontPreview& GetPreview() { return *FPreview; }

    // Fills the list again: the faces, then the remembered ones on top.
    // Stored faces no longer installed are cleared from the registry. A
    // current text no longer in the list selects the first item.
    void Reset();
    // The user chose item index: it moves (or a copy goes) to the top of
    // the recent faces, which the registry then holds.
    void ChooseFace(int index);

    // A face chosen from the list; OnClick follows, never while the list
    // is being rebuilt.
    void Click() override;
    // The face's type mark, then its name; a line under the last recent
    // face. The selected item's face shows in the preview.
    void DrawItem(TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState state) override;
    void WidgetDroppedDown() override;
    void WidgetClosedUp() override;

protected:
    // The installed faces; the screen's font database (the printers draw
    // from the same one).
    virtual std::vector<TvezFontFace> FontFaces() const;
    void DrawImage(TCanvas& canvas, int index, const TRect& rect) override;

private:
    void PopulateList();
    void InsertFace(int index, const std::string& name, int type);
    void DeleteFace(int index);
    void WriteMRU();
    std::string RegKey() const;
    TBitmap& Symbol(int type);
    void PlacePreview();

    bool FShowMRU { true };
    std::string FMRURegKey;
    int FMRUCount { -1 };
    bool FUpdating { false };
    // The type of each item, kept in step with the items by the box.
    std::vector<int> FFontTypes;
    TvezFontPreview* FPreview { nullptr };
    std::unique_ptr<TBitmap> FTrueTypeSymbol;
    std::unique_ptr<TBitmap> FDeviceSymbol;
};
