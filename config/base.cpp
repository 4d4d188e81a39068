#include "config/base.h"

size_t WriteBlockHeader(TVskWriter& writer, uint8_t typeId, uint8_t version, uint32_t count)
{
    writer.PutByte(typeId);
    writer.PutByte(version);
    size_t sizeAt = writer.Position();
    writer.PutLong(0);
    writer.PutLong(count);
    return sizeAt;
}

bool ReadBlockHeader(TVskReader& reader, uint8_t typeId, TVskBlockHeader& header)
{
    size_t start = reader.Position();
    header.TypeId = reader.GetByte();
    header.Version = reader.GetByte();
    header.Size = reader.GetLong();
    header.Count = reader.GetLong();
    if (header.TypeId != typeId) {
        reader.Seek(start);
        return false;
    }
    if (header.Size > reader.Remaining())
        reader.Fail({ "BlockTooLong", "блок по смещению %d объявляет байт: %d, а после его заголовка в файле их %d",
            { VskOffset(start), VskOffset(header.Size), VskOffset(reader.Remaining()) } });
    return true;
}
