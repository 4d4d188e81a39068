/*
 * Carries one operator account between memory, the controller and the file. Its record has no
 * fixed length, because the name and the password are stored as long as they are, so Size has to
 * be worked out from the current texts.
 */
#include "config/operator_item.h"

// Operator record of the file (every version): id u32 | rights |
// name length | name | password length | password: 7 + both lengths.

TOperatorsCacheItem::TOperatorsCacheItem() = default;

TOperatorsCacheItem::TOperatorsCacheItem(uint32_t id)
    : TCacheItem(id)
{
}

void TOperatorsCacheItem::SetFromController(uint8_t rights, const std::string& name, const std::string& password)
{
    FRights = rights;
    FName = name;
    FPassword = password;
}

std::unique_ptr<TVeskRequest> TOperatorsCacheItem::MakeSetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->SetOperator(addr, static_cast<int>(FId), FRights, FName, FPassword);
    return request;
}

std::unique_ptr<TVeskRequest> TOperatorsCacheItem::MakeGetRequest(uint8_t addr) const
{
    auto request = std::make_unique<TVeskRequest>();
    request->GetOperator(addr, static_cast<int>(FId));
    return request;
}

void TOperatorsCacheItem::Write(TVskWriter& stream) const
{
    stream.PutLong(FId);
    stream.PutByte(FRights);
    // Each text carries its own length, which is how Read knows where the name stops and the
    // password starts.
    stream.PutString(FName);
    stream.PutString(FPassword);
}

void TOperatorsCacheItem::Read(uint8_t, TVskReader& stream)
{
    FId = stream.GetLong();
    FRights = stream.GetByte();
    FName = stream.GetString();
    FPassword = stream.GetString();
}

uint32_t TOperatorsCacheItem::Size(uint8_t) const
{
    // The 7 is 4 for the id, 1 for the rights and a length byte for each text. Encoded lengths of
    // 5 and 4 give 16, and two empty texts give 7.
    return 7 + static_cast<uint32_t>(VskEncodeString(FName).size() + VskEncodeString(FPassword).size());
}
