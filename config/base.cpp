/*
 * Frames the blocks of the configuration file. The writing side opens a block with its size still
 * unknown, and the caller patches it afterwards. The reading side accepts or hands back a header,
 * the caller reads the records under a limit, and the closing step checks and leaves the block.
 */
#include "config/base.h"

size_t WriteBlockHeader(TVskWriter& writer, uint8_t typeId, uint8_t version, uint32_t count)
{
    writer.PutByte(typeId);
    writer.PutByte(version);
    size_t sizeAt = writer.Position();
    // Holds the place of the size; TCache::Save later patches in the payload length, without the
    // ten header bytes.
    writer.PutLong(0);
    writer.PutLong(count);
    return sizeAt;
}

bool ReadBlockHeader(TVskReader& reader, uint8_t typeId, TVskBlockHeader& header)
{
    size_t start = reader.Position();
    header.Offset = start;
    header.TypeId = reader.GetByte();
    header.Version = reader.GetByte();
    header.Size = reader.GetLong();
    header.Count = reader.GetLong();
    // Compared before the size is judged, so a mismatch leaves that check to the block's own
    // object.
    if (header.TypeId != typeId) {
        reader.Seek(start);
        return false;
    }
    if (header.Size > reader.Remaining())
        reader.Fail({ "BlockTooLong", "блок по смещению %d объявляет байт: %d, а после его заголовка в файле их %d",
            { VskOffset(start), VskOffset(header.Size), VskOffset(reader.Remaining()) } });
    return true;
}

void EndBlock(TVskReader& reader, const TVskBlockHeader& header, size_t outer, bool versionKnown)
{
    size_t payload = header.Offset + VskBlockHeaderSize;
    size_t end = payload + header.Size;
    if (reader.GetExactBlocks()) {
        if (!versionKnown)
            reader.Fail({ "BlockVersionUnknown", "блок по смещению %d имеет версию %d, которой нет в этой программе",
                { VskOffset(header.Offset), static_cast<int64_t>(header.Version) } });
        if (reader.Position() != end)
            reader.Fail({ "BlockNotFilled",
                "блок по смещению %d (версия %d, записей: %d) объявляет байт: %d, а его записи занимают %d",
                { VskOffset(header.Offset), static_cast<int64_t>(header.Version), static_cast<int64_t>(header.Count),
                    VskOffset(header.Size), VskOffset(reader.Position() - payload) } });
    }
    reader.RestoreLimit(outer);
    // With Offset 100 and Size 40 this lands on 150, even if the records ended at 130.
    reader.Seek(end);
}
