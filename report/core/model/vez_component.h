#pragma once

#include "platform/core/component.h"
#include "platform/core/extended.h"
#include "platform/gdi/graphics_objects.h"
#include "platform/variant/variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCanvas;
class TForm;
class TStream;
class TStrings;
class TStringList;
class TvezPictureView;
class TvezReportLink;
class TvezEngineOptions;
class TvezStyleItem;
class TvezXMLDocument;
class TvezXMLSerializer;
class TvezDrawText;

// Report geometry: positions and sizes are screen pixels at 96 per inch.
constexpr Extended vez01cm = 3.77953;
constexpr Extended vez1cm = 37.7953;
constexpr Extended vez01in = 9.6;
constexpr int vez1in = 96;
constexpr Extended vez1CharX = 9.6;
constexpr int vez1CharY = 17;
// The colour that means no fill.
constexpr TColor clTransparent = 0x1FFFFFFF;
constexpr int crHand = 150;
constexpr int crZoom = 151;
constexpr int crFormat = 152;

// The character set every new object font takes.
extern uint8_t vezCharset;

// Two extended values count as different beyond this.
constexpr Extended vezSameValueDelta = 0.0001;
bool vezDiffers(Extended a, Extended b);

// Restrictions on what a designer may do with an object (a set, bit n for
// the n-th name).
enum TvezRestriction : unsigned {
    rfDontModify = 1u << 0,
    rfDontSize = 1u << 1,
    rfDontMove = 1u << 2,
    rfDontDelete = 1u << 3,
    rfDontEdit = 1u << 4,
};
using TvezRestrictions = unsigned;

enum TvezComponentStyleFlag : unsigned {
    csContainer = 1u << 0,
    // Shown in prepared pages and the preview.
    csPreviewVisible = 1u << 1,
    // In the final pass its delta is the full attribute list.
    csDefaultDiff = 1u << 2,
};
using TvezComponentStyle = unsigned;

enum class TvezAlign { baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient };

// The role an object plays in the tree, which decides where a template may
// put it and how positions add up. Each kind of report object says its own.
enum class TvezTreeKind {
    tkObject,
    tkView,
    tkReport,
    tkReportPage,
    tkDialogPage,
    tkDataPage,
    tkBand,
    tkDialogControl,
    tkDialogComponent,
};
bool vezIsPageKind(TvezTreeKind kind);

// Raised for a change the tree refuses (a loop of parents, a rename to a
// name taken).
class EvezTreeError : public Exception {
public:
    using Exception::Exception;
};

// Every object of a report: the report itself, its pages, bands, views,
// dialog components and data sources. The platform owner of an object made
// under another is that object's report, which frees them all; Parent and
// Objects form the logical tree used for drawing, searching and saving.
class TvezComponent : public TComponent {
public:
    // With a TvezComponent owner the object joins that owner's report and
    // becomes its child; any other owner only owns it.
    explicit TvezComponent(TComponent* AOwner);
    ~TvezComponent() override;

    // A component made for a designer: IsDesigning set for its whole life.
    template<typename T>
    static T* CreateDesigning(TComponent* owner)
    {
        TDesigningScope scope(0);
        return new T(owner);
    }

    // The object's tree role; the base is a plain object.
    virtual TvezTreeKind GetTreeKind() const { return TvezTreeKind::tkObject; }
    // The window in which the dialog controls placed on this object live
    // (a dialog page's form); null for objects that show no controls.
    virtual TForm* GetDialogForm() const { return nullptr; }

    // Tree. SetParent refuses the object itself, one of its descendants
    // and an object of another report, any of which would make the tree a
    // loop.
    TvezComponent* GetParent() const { return FParent; }
    virtual void SetParent(TvezComponent* parent);
    const std::vector<TvezComponent*>& GetObjects() const { return FObjects; }
    virtual const std::vector<TvezComponent*>& GetContainerObjects() const { return FObjects; }
    // Every descendant, each child followed by its own, as a list of the
    // caller's.
    std::vector<TvezComponent*> GetAllObjects() const;
    // The first descendant of that name, compared without regard to case.
    TvezComponent* FindObject(const std::string& name) const;
    TvezComponent* GetPage() const;
    TvezReportLink* GetReport() const;
    // Frees every child except those of an ancestor report, which stay and
    // are cleared themselves.
    virtual void Clear();
    // Moves the object to that place among its parent's children (clamped
    // to the list).
    void SetIndex(int index);

    // Bounds, relative to the parent.
    Extended GetLeft() const { return FLeft; }
    Extended GetTop() const { return FTop; }
    Extended GetWidth() const { return FWidth; }
    Extended GetHeight() const { return FHeight; }
    virtual void SetLeft(Extended value);
    virtual void SetTop(Extended value);
    virtual void SetWidth(Extended value);
    virtual void SetHeight(Extended value);
    void SetBounds(Extended left, Extended top, Extended width, Extended height);
    Extended GetAbsLeft() const;
    Extended GetAbsTop() const;
    virtual void AlignChildren();
    // The alignment an object asks of its parent's AlignChildren.
    virtual TvezAlign GetAlign() const { return TvezAlign::baNone; }

    // Font, by default the parent's: a change flows down to every child
    // that follows its parent.
    TFont& GetFont() { return *FFont; }
    const TFont& GetFont() const { return *FFont; }
    virtual void SetFont(const TFont& font);
    bool GetParentFont() const { return FParentFont; }
    virtual void SetParentFont(bool value);
    bool IsFontStored() const { return !FParentFont; }
    bool GetVisible() const { return FVisible; }
    virtual void SetVisible(bool value);

    // Names: unique within the report, compared without regard to case.
    void SetName(const std::string& name) override;
    void CreateUniqueName();
    // The class name without "Tvez" and "View" ("Memo" of TvezMemoView),
    // unless one was set.
    virtual std::string GetNameStem() const;
    void SetNameStem(std::string stem) { FNameStem = std::move(stem); }

    TvezRestrictions GetRestrictions() const { return FRestrictions; }
    void SetRestrictions(TvezRestrictions value) { FRestrictions = value; }
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value) { FGroupIndex = value; }
    TvezComponentStyle GetObjectStyle() const { return FObjectStyle; }
    void SetObjectStyle(TvezComponentStyle value) { FObjectStyle = value; }
    const std::string& GetShortName() const { return FShortName; }
    void SetShortName(std::string value) { FShortName = std::move(value); }
    TvezComponent* GetSourceObject() const { return FSourceObject; }
    void SetSourceObject(TvezComponent* value) { FSourceObject = value; }
    int GetTag() const { return Tag; }
    void SetTag(int value) { Tag = value; }

    bool GetIsDesigning() const { return HasState(csDesigning); }
    bool GetIsLoading() const { return FIsLoading || HasState(csLoading); }
    void SetIsLoading(bool value) { FIsLoading = value; }
    bool GetIsPrinting() const { return FIsPrinting; }
    void SetIsPrinting(bool value) { FIsPrinting = value; }
    bool GetIsWriting() const { return FIsWriting; }
    void SetIsWriting(bool value) { FIsWriting = value; }
    bool GetIsAncestor() const { return HasState(csAncestor) || FAncestorFlag; }
    void SetAncestorFlag(bool value) { FAncestorFlag = value; }

    // The class's name; descendants give an engine text.
    virtual std::string GetDescription() const;

    // A text object's wide text, which the template stores in UTF-8; other
    // objects have none.
    virtual bool HasMemoText() const { return false; }
    virtual std::u16string GetMemoText() const { return {}; }
    virtual void SetMemoText(const std::u16string& text) { (void)text; }
    // Objects whose width follows their text leave it out of deltas.
    virtual bool OmitsWidthInDiff() const { return false; }
    // Text objects take a named style of their report; other objects have
    // none.
    virtual bool HasStyle() const { return false; }
    virtual std::string GetStyle() const { return {}; }
    virtual void SetStyle(const std::string& name) { (void)name; }

    // Template persistence. A read parses the whole document before the
    // object is touched: a malformed one raises and leaves it as it was.
    virtual void SaveToStream(TStream& stream, bool saveChildren = true, bool saveDefaultValues = false);
    virtual void LoadFromStream(TStream& stream);
    // The same for an object without a report (a copy of a page kept by
    // the prepared pages): errors go to errors, when given.
    void LoadFromStream(TStream& stream, TStrings* errors);
    // Copies source's own properties (Assign) or also its children
    // (AssignAll) through the template format.
    void Assign(const TPersistent* source) override;
    void AssignAll(const TvezComponent* source);

    // Attribute deltas for the prepared pages: entries ' key="value"' of
    // what differs from other.
    virtual std::string Diff(const TvezComponent* other);
    std::string InternalDiff(const TvezComponent* other) const;
    std::string AllDiff(const TvezComponent* other);

    // Hooks of the engine and the designer; nothing here.
    virtual void BeforeStartReport() { }
    virtual void OnNotify(TObject* sender) { (void)sender; }
    virtual void OnPaste() { }
    virtual bool ContainerAdd(TvezComponent* object)
    {
        (void)object;
        return false;
    }
    virtual bool ContainerMouseDown(TObject* sender, int x, int y)
    {
        (void)sender;
        (void)x;
        (void)y;
        return false;
    }

protected:
    // The template document SaveToStream writes, and LoadFromStream's read
    // of a document parsed already.
    void WriteDocument(TvezXMLDocument& document, bool saveChildren, bool saveDefaultValues);
    void ReadDocument(TvezXMLDocument& document, TStrings* errors);
    virtual void FontChanged();
    // Bounds set as they are, past the setters' snapping and restrictions.
    void SetLeftDirect(Extended value) { FLeft = value; }
    void SetBoundsDirect(Extended left, Extended top, Extended width, Extended height)
    {
        FLeft = left;
        FTop = top;
        FWidth = width;
        FHeight = height;
    }

private:
    // The owner that frees an object made under owner.
    static TComponent* PlatformOwner(TComponent* owner);
    void FontChangedEvent(TObject* sender);
    void DetachChild(TvezComponent* child);

    std::unique_ptr<TFont> FFont;
    std::vector<TvezComponent*> FObjects;
    TvezComponent* FParent { nullptr };
    Extended FLeft { 0 };
    Extended FTop { 0 };
    Extended FWidth { 0 };
    Extended FHeight { 0 };
    bool FParentFont { false };
    int FGroupIndex { 0 };
    bool FIsLoading { false };
    bool FIsPrinting { false };
    bool FIsWriting { false };
    TvezRestrictions FRestrictions { 0 };
    bool FVisible { true };
    bool FAncestorFlag { false };
    TvezComponentStyle FObjectStyle { csPreviewVisible };
    std::string FShortName;
    std::string FNameStem;
    TvezComponent* FSourceObject { nullptr };
    bool FInFontChange { false };
};

// "Font.Name" entries of a delta: prefix and each font property that
// differs from other's.
std::string vezDiffFont(const TFont& font, const TFont& other, const std::string& prefix);
// Appends one entry ' key="value"' to a delta; value is written as given.
void vezDiffEntry(std::string& delta, const std::string& key, const std::string& value);

// The printable objects: bounds saved around printing so that stretching
// during a build never reaches the template.
class TvezReportComponent : public TvezComponent {
public:
    explicit TvezReportComponent(TComponent* AOwner);
    ~TvezReportComponent() override;

    virtual void Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY) = 0;
    virtual void BeforePrint();
    virtual void AfterPrint();
    virtual void GetData() { }
    // The object's text in UTF-8, as searches and exports read it.
    virtual std::string GetComponentText() const { return {}; }
    // From (AbsLeft, AbsTop) to (AbsLeft + Width, AbsTop + Height).
    struct TRealBounds {
        Extended Left, Top, Right, Bottom;
    };
    virtual TRealBounds GetRealBounds() const;

    const std::string& GetDescriptionText() const { return FDescription; }
    void SetDescriptionText(std::string value) { FDescription = std::move(value); }
    // Names of script procedures.
    std::string OnAfterData;
    std::string OnAfterPrint;
    std::string OnBeforePrint;
    std::string OnPreviewClick;
    Extended ShiftOffset { 0 };

private:
    std::string FDescription;
    Extended FSavedLeft { 0 };
    Extended FSavedTop { 0 };
    Extended FSavedWidth { 0 };
    Extended FSavedHeight { 0 };
};

// How a report shows the errors of a build.
enum class TvezSilentMode { simMessageBoxes, simSilent, simReThrow };

// Told each connection string a report's connection name finds.
using TvezSetConnectionEvent = std::function<void(const std::string& ConnString)>;

// What the tree needs of its report. The report object implements it;
// objects reach their report only through it.
class TvezReportLink : public TvezComponent {
public:
    explicit TvezReportLink(TComponent* AOwner);
    ~TvezReportLink() override;

    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkReport; }
    // The report's error list: sorted, each line once.
    TStringList& GetErrors() { return *FErrors; }
    // The serializer reading a template into the report now, if any.
    TvezXMLSerializer* GetCurrentSerializer() const { return FCurrentSerializer; }
    void SetCurrentSerializer(TvezXMLSerializer* serializer) { FCurrentSerializer = serializer; }
    virtual bool GetThreadSafeLoading() const = 0;
    virtual TvezSilentMode GetNewSilentMode() const = 0;
    // The object of that name in the ancestor report, or null.
    virtual TvezComponent* FindAncestor(const std::string& name) const = 0;
    // Whether the report's objects are stored with the window holding it.
    virtual bool GetStoreInDFM() const { return true; }
    // The value of an expression of the report's script language, for the
    // bracketed expressions of an object's texts.
    virtual TVariant Calc(const std::string& expression) = 0;
    // Hands a changed picture to the prepared pages' picture store, which
    // sets the object's ImageIndex.
    virtual void AddPicture(TvezPictureView* picture) = 0;
    // The report's style of that name (letter case aside), or null.
    virtual TvezStyleItem* FindStyle(const std::string& name) const
    {
        (void)name;
        return nullptr;
    }
    const TvezSetConnectionEvent& GetConnectionHandler() const { return FConnectionHandler; }
    void SetConnectionHandler(TvezSetConnectionEvent handler) { FConnectionHandler = std::move(handler); }

    // The name of the object whose values are being computed; errors of
    // the build are prefixed with it.
    const std::string& GetCurObject() const { return FCurObject; }
    void SetCurObject(std::string name) { FCurObject = std::move(name); }
    // The value an expression refers to as the object's own ("Value"): a
    // text object sets it to its current value before its highlight
    // condition is worked out.
    virtual TVariant GetLocalValue() const { return FLocalValue; }
    virtual void SetLocalValue(const TVariant& value) { FLocalValue = value; }
    // The text layout the report's text objects share, made on first use.
    TvezDrawText& GetDrawText();

    // Runs the report's script procedure of that name: with the object as
    // its one argument, or with the arguments, which the procedure may
    // change (they are copied back). Nothing runs for an empty name, nor
    // while the report is not being built unless force is set.
    virtual void DoNotifyEvent(TObject* object, const std::string& procedure, bool force = false) = 0;
    virtual void DoParamEvent(const std::string& procedure, std::vector<TVariant>& arguments, bool force = false) = 0;

    // Asked by a database component of the report before it connects; the
    // handler may refuse by clearing Connected.
    std::function<void(TObject* Sender, bool& Connected)> OnBeforeConnect;

    // How the report builds; null for a report without engine options,
    // which builds in one pass and keeps no file cache.
    virtual const TvezEngineOptions* GetEngineOptions() const { return nullptr; }
    // Set by a designer that changed the report.
    bool GetModified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    // Set to stop a build; the engine tests it between records and pages.
    bool GetTerminated() const { return FTerminated; }
    virtual void SetTerminated(bool value) { FTerminated = value; }

private:
    bool FModified { false };
    bool FTerminated { false };
    std::unique_ptr<TStringList> FErrors;
    std::string FCurObject;
    TVariant FLocalValue;
    std::unique_ptr<TvezDrawText> FDrawText;
    TvezXMLSerializer* FCurrentSerializer { nullptr };
    TvezSetConnectionEvent FConnectionHandler;
};

// The lock of template reads with ThreadSafeLoading; the thread holding it
// may enter again (a nested template read).
// Made by vezInitialize (or on first use), freed by vezFinalize.
class TCriticalSection;
TCriticalSection& vezCS();
void vezFreeCS();

// Publishes the properties the base classes and the font show to templates
// and scripts; once, before the first object is made.
void vezRegisterComponentProperties();
