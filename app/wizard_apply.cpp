/*
 * Turns the answers held by the wizard window into changes of the configuration objects in memory.
 * Control runs from the modal dialog through a check of the numbers to the readers, the facility
 * code, the optional time zone and the cards, and the outcome tells the caller what to do next.
 * The wizard is only read here, while the data object is changed in place through its caches.
 */
#include "app/wizard_apply.h"

#include "app/wizard.h"
#include "config/file_data.h"
#include "platform/core/date_time.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"

namespace {

// Days of the week as the time zones count them, from bit 0.
constexpr int Monday = 0;
constexpr int Friday = 4;
constexpr int Saturday = 5;

void ApplyReader(TReadersCacheItem& reader, TWizardReaderKind kind, bool potentialLock, TFileData& data)
{
    // The reader's own id serves as its index in the controller and in the reader modes, so the
    // three objects stay in step.
    reader.FProgram = PassProgramOf(kind);
    reader.SetDoorContact(true);
    reader.SetLockType(potentialLock);
    reader.FModified = 1;
    int n = static_cast<int>(reader.FId);
    data.FController->SetReaderActive(n, true);
    if (kind == wkDoorWithButton)
        data.FController->SetExitButton(n, true);
    data.FReaderModes->SetReaderMode(n, rmCard);
}

// Each installation takes the next one or two readers in id order. The
// wizard never offers more than the controller's readers; should the list
// hold more, the surplus finds no reader and is left out.
void ApplyReaders(const TfrmWizard& wizard, TFileData& data)
{
    // Only the second item of the radio group gives true; the first item, or no selection, gives
    // false.
    bool potentialLock = wizard.rgLockerType->GetItemIndex() == 1;
    TCache<TReadersCacheItem>& readers = *data.FReaders;
    TReadersCacheItem* reader = readers.First();
    // The reader walk carries on across installations: a door with a button followed by a
    // turnstile takes the first reader, then the second and third.
    for (int i = 0; i < wizard.GetEntryCount() && reader; ++i) {
        TWizardReaderKind kind = wizard.GetEntryKind(i);
        for (int k = 0; k < ReadersUsedBy(kind) && reader; ++k) {
            ApplyReader(*reader, kind, potentialLock, data);
            reader = readers.Next();
        }
        data.FController->FModified = 1;
        data.FReaderModes->FModified = 1;
    }
}

// Seconds are dropped, so a finish of 18:30:45 is stored as 18:30.
void SetInterval(TTZCacheItem& zone, int n, TDateTime start, TDateTime finish)
{
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(start, h, m, s, ms);
    zone.SetStartH(n, static_cast<uint8_t>(h));
    zone.SetStartM(n, static_cast<uint8_t>(m));
    DecodeTime(finish, h, m, s, ms);
    zone.SetFinishH(n, static_cast<uint8_t>(h));
    zone.SetFinishM(n, static_cast<uint8_t>(m));
}

void ApplyTimeZone(const TfrmWizard& wizard, TFileData& data)
{
    TTZCacheItem* zone = data.FTimeZones->Find(0);
    if (!zone)
        return;
    SetInterval(*zone, 0, wizard.dt1b->GetTime(), wizard.dt1e->GetTime());
    SetInterval(*zone, 1, wizard.dt2b->GetTime(), wizard.dt2e->GetTime());
    // Both intervals get the same days.
    for (int n = 0; n < 2; ++n) {
        if (wizard.cbWorkDays->GetChecked())
            for (int d = Monday; d <= Friday; ++d)
                zone->SetWeekDay(n, d, true);
        if (wizard.cbSaturday->GetChecked())
            zone->SetWeekDay(n, Saturday, true);
    }
    zone->FModified = 1;
}

void ApplyCards(const TfrmWizard& wizard, TFileData& data)
{
    uint32_t number = wizard.GetFirstCardNumber();
    uint32_t quantity = wizard.GetCardQuantity();
    // A ticked box ties the cards to time zone 0, which ApplyTimeZone fills in; otherwise they get
    // tzAlways.
    int8_t access = wizard.cbAlways->GetChecked() ? 0 : tzAlways;
    TCache<TCardsCacheItem>& cards = *data.FCards;
    uint32_t done = 0;
    // Stops at the quantity or at the last cell, whichever comes first: first number 100 and
    // quantity 3 give 100, 101 and 102.
    for (TCardsCacheItem* card = cards.First(); card && done < quantity; card = cards.Next(), ++done) {
        card->SetUsed(true);
        card->SetActive(true);
        card->FNumber = number++;
        for (int8_t& tz : card->FTZRdr)
            tz = access;
        card->FModified = 1;
    }
}

}

TWizardOutcome RunSetupWizard(TfrmWizard& wizard, TFileData& data)
{
    // The mode is read only after the dialog has closed with OK, when the choice is final.
    if (wizard.ShowModal() != mrOk || !wizard.GetUseWizard())
        return {};
    return ApplyWizardAnswers(wizard, data);
}

TWizardOutcome ApplyWizardAnswers(const TfrmWizard& wizard, TFileData& data)
{
    // Must come before the first write, so that rejected numbers leave no half-applied
    // configuration; it also keeps the facility code within the 16-bit cast below.
    if (!wizard.NumbersValid())
        return {};
    ApplyReaders(wizard, data);
    data.FController->FFC = static_cast<uint16_t>(wizard.GetFacilityCode());
    if (wizard.cbAlways->GetChecked())
        ApplyTimeZone(wizard, data);
    ApplyCards(wizard, data);
    TWizardOutcome outcome;
    outcome.Applied = true;
    outcome.Upload = wizard.cbLoad->GetChecked();
    return outcome;
}
