#pragma once

#include <memory>
#include <vector>

class TMemoryStream;
class TStringList;
class TvezPictureView;
class TvezXMLItem;

// The pictures of picture objects, stored once outside the page XML. A
// picture object refers to its picture by ImageIndex, the picture's
// position here plus 1; 0 means no picture.
class TvezPictureCache final {
public:
    TvezPictureCache();
    ~TvezPictureCache();
    TvezPictureCache(const TvezPictureCache&) = delete;
    TvezPictureCache& operator=(const TvezPictureCache&) = delete;

    // Stores the object's picture and sets its ImageIndex; an object
    // without a picture gets 0 and nothing is stored.
    void AddPicture(TvezPictureView* picture);
    // Loads the object's picture from the store; an ImageIndex of no stored
    // picture clears it. Bytes that are no picture (a forged file) clear it
    // too, with a line in errors when given.
    void GetPicture(TvezPictureView* picture, TStringList* errors = nullptr);
    // A new empty stream at the end.
    TMemoryStream* Add();
    void Clear();
    int GetCount() const { return static_cast<int>(FStreams.size()); }

    // Element's children become one "item" per picture, its bytes in the
    // attribute "stream" as upper-case hexadecimal.
    void SaveToXML(TvezXMLItem* element);
    // The pictures of such an element. A "stream" that is no hexadecimal
    // text keeps its place as an empty picture, with a line in errors when
    // given, so that later pictures keep their numbers.
    void LoadFromXML(TvezXMLItem* element, TStringList* errors = nullptr);

private:
    std::vector<std::unique_ptr<TMemoryStream>> FStreams;
};
