#pragma once

#include "config/base.h"

#include <map>
#include <memory_resource>
#include <utility>

// The block version every collection writes.
constexpr uint8_t VskCollectionVersion = 3;

// A collection of items of one kind, held by id in ascending order, with one
// iteration cursor shared by all its users: a walk is First, then while not
// Eof use the item and call Next. The cursor stands past the last item until
// the first First and after Clear and Load; Next there stays there; erasing
// the item under the cursor moves the cursor to the following item. Adding
// or erasing other items leaves the cursor where it is.
template <typename T>
class TCache final : public TBase {
public:
    explicit TCache(uint8_t typeId)
        : TBase(typeId)
    {
    }
    TCache(const TCache&) = delete;
    TCache& operator=(const TCache&) = delete;

    T* First()
    {
        FCursor = FItems.begin();
        return Current();
    }
    T* Next()
    {
        if (FCursor != FItems.end())
            ++FCursor;
        return Current();
    }
    bool Eof() const { return FCursor == FItems.end(); }

    // Inserts a copy under its id; an id already present keeps its item.
    void Add(const T& item) { Put(T(item)); }
    // Inserts the item itself (a read record: its name is not copied again).
    void Add(T&& item) { Put(std::move(item)); }
    T* Find(uint32_t id)
    {
        auto it = FItems.find(id);
        return it == FItems.end() ? nullptr : &it->second;
    }
    int Delete(uint32_t id)
    {
        auto it = FItems.find(id);
        if (it == FItems.end())
            return 0;
        if (it == FCursor)
            FCursor = FItems.erase(it);
        else
            FItems.erase(it);
        return 1;
    }
    void Clear()
    {
        FItems.clear();
        FCursor = FItems.end();
    }
    int Count() const { return static_cast<int>(FItems.size()); }

    // Makes the items copies of other's. An item whose id other holds too is
    // assigned where it stands, so that pointers to it stay valid; the
    // others are removed or added. The cursor stays on its item while that
    // item stays.
    void Assign(const TCache& other)
    {
        if (this == &other)
            return;
        for (auto it = FItems.begin(); it != FItems.end();) {
            uint32_t id = (it++)->first;
            if (!other.FItems.contains(id))
                Delete(id);
        }
        for (const auto& [id, item] : other.FItems) {
            if (T* own = Find(id))
                *own = item;
            else
                Put(T(item));
        }
    }

    // The block: header (version 3, payload size, item count), then every
    // item's record in ascending id order; no trailer.
    void Save(TVskWriter* stream) const override
    {
        if (!stream)
            return;
        size_t sizeAt = WriteBlockHeader(*stream, GetTypeId(), VskCollectionVersion, static_cast<uint32_t>(FItems.size()));
        size_t start = stream->Position();
        for (const auto& [id, item] : FItems)
            item.Write(*stream);
        stream->PatchLong(sizeAt, static_cast<uint32_t>(stream->Position() - start));
    }

    // Replaces the contents by the block read. A block of another type is
    // left for the next object and the collection stays empty. Every record
    // must lie within the block's declared size; bytes after the last record
    // are skipped, unless the reader wants exact blocks. A repeated id keeps
    // its first record. Every version reads: those above the newest have
    // its layout.
    //
    // Records whose ids are those the collection holds, in the same order
    // (a file saved over the same ranges), overwrite its items where they
    // stand: the tree is not rebuilt. From the first record that is not,
    // the nodes of the items not yet overwritten carry the records read, so
    // that a collection read again takes no new memory for them either.
    void Load(TVskReader* stream) override
    {
        if (!stream)
            return;
        FCursor = FItems.end();
        auto next = FItems.begin();
        bool inPlace = true;
        TItems spare(&FPool);
        ReadRecords(*stream, [&](T&& item) {
            if (inPlace && next != FItems.end() && next->first == item.FId) {
                next->second = std::move(item);
                ++next;
                return true;
            }
            if (inPlace) {
                while (next != FItems.end())
                    spare.insert(spare.end(), FItems.extract(next++));
                inPlace = false;
            }
            Put(std::move(item), spare);
            return true;
        });
        if (inPlace)
            FItems.erase(next, FItems.end());
    }

    // Reads the block over the items where they stand, as long as each
    // record's id is the next item's in id order; the items after the last
    // record keep what they hold, and no item moves. True when every record
    // was read so; false at the first that was not, with the items before
    // it overwritten and the reader back in the enclosing limit. The cursor
    // stays where it was. Throws as Load does.
    bool LoadOver(TVskReader* stream)
    {
        if (!stream)
            return true;
        auto next = FItems.begin();
        return ReadRecords(*stream, [&](T&& item) {
            if (next == FItems.end() || next->first != item.FId)
                return false;
            next->second = std::move(item);
            ++next;
            return true;
        });
    }

    // Every item in id order; the cursor does not move.
    template <typename TVisit>
    void ForEach(TVisit visit)
    {
        for (auto& entry : FItems)
            visit(entry.second);
    }
    template <typename TVisit>
    void ForEach(TVisit visit) const
    {
        for (const auto& entry : FItems)
            visit(entry.second);
    }
    template <typename TVisit>
    bool AllOf(TVisit test) const
    {
        for (const auto& entry : FItems)
            if (!test(entry.second))
                return false;
        return true;
    }

    // Reads the block as Load does, with every check and failure of Load,
    // and keeps nothing: the collection stays as it is. A file is checked
    // whole before any of it replaces the configuration.
    void Check(TVskReader* stream) const
    {
        if (!stream)
            return;
        stream->SetSkipTexts(true);
        try {
            ReadRecords(*stream, [](T&&) { return true; });
        } catch (...) {
            stream->SetSkipTexts(false);
            throw;
        }
        stream->SetSkipTexts(false);
    }

private:
    using TItems = std::pmr::map<uint32_t, T>;

    void Put(T&& item)
    {
        uint32_t id = item.FId;
        // Collections are filled in ascending id order: appending at the end
        // then costs no search.
        if (FItems.empty() || FItems.rbegin()->first < id)
            FItems.emplace_hint(FItems.end(), id, std::move(item));
        else
            FItems.emplace(id, std::move(item));
    }

    // Put in a node taken from spare, when it has one left.
    void Put(T&& item, TItems& spare)
    {
        if (spare.empty()) {
            Put(std::move(item));
            return;
        }
        uint32_t id = item.FId;
        auto node = spare.extract(spare.begin());
        node.key() = id;
        node.mapped() = std::move(item);
        if (FItems.empty() || FItems.rbegin()->first < id)
            FItems.insert(FItems.end(), std::move(node));
        else
            // An id already present keeps its item; the node is freed.
            FItems.insert(std::move(node));
    }

    // The block's header, each record handed to put, the block's end. A
    // put that returns false stops the reading there: the reader is then
    // back in the enclosing limit, and false returned.
    template <typename TPut>
    bool ReadRecords(TVskReader& stream, TPut put) const
    {
        TVskBlockHeader header;
        if (!ReadBlockHeader(stream, GetTypeId(), header))
            return true;
        size_t outer = stream.LimitTo(stream.Position() + header.Size);
        // Each record takes at least one byte, so the count cannot make this
        // loop outrun the bytes: a record past the end throws.
        for (uint32_t i = 0; i < header.Count; ++i) {
            T item;
            item.Read(header.Version, stream);
            if (!put(std::move(item))) {
                stream.RestoreLimit(outer);
                return false;
            }
        }
        EndBlock(stream, header, outer);
        return true;
    }

    T* Current() { return FCursor == FItems.end() ? nullptr : &FCursor->second; }

    // The items' nodes come from a pool that takes memory in growing
    // chunks: a collection of 10,000 cards is then a few dozen allocations
    // rather than one per card, and freed nodes are reused.
    std::pmr::unsynchronized_pool_resource FPool { std::pmr::pool_options { 4096, 0 } };
    TItems FItems { &FPool };
    typename TItems::iterator FCursor { FItems.end() };
};

// Brings a collection to exactly the ids first to last: items within stay,
// missing ids get default items, items outside are deleted (ids compared as
// unsigned 32-bit numbers). One walk with the collection's cursor.
template <typename T>
void BringToRange(TCache<T>& cache, uint32_t first, uint32_t last)
{
    uint64_t expected = first;
    T* item = cache.First();
    while (item) {
        uint32_t id = item->FId;
        if (id < first || id > last) {
            T* following = cache.Next();
            cache.Delete(id);
            item = following;
            continue;
        }
        for (; expected < id; ++expected)
            cache.Add(T(static_cast<uint32_t>(expected)));
        expected = static_cast<uint64_t>(id) + 1;
        item = cache.Next();
    }
    for (; expected <= last; ++expected)
        cache.Add(T(static_cast<uint32_t>(expected)));
}
