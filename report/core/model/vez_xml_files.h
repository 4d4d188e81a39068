#pragma once

#include <functional>
#include <string>

class TObject;
class TStream;
class TvezXMLItem;

// Variable lists and style sheets kept as XML files of their own.

// Reads the whole file (no more than such a file can need) into a stream
// and hands it to load. A missing, unreadable or oversized file raises,
// naming it.
void vezLoadXMLFile(const std::string& fileName, const std::function<void(TStream&)>& load);
// Writes what save writes into a stream to a temporary file in the same
// folder and renames it over fileName, which a failure leaves as it was.
void vezSaveXMLFile(const std::string& fileName, const std::function<void(TStream&)>& save);
// Appends a child element of that name carrying the object's published
// properties as the template format writes them.
void vezAddObjectItem(TvezXMLItem& parent, const std::string& name, TObject* object);
// Applies the attributes of every child of that name (letter case aside)
// to a new object of make.
void vezReadObjectItems(const TvezXMLItem& parent, const std::string& name, const std::function<TObject*()>& make);
