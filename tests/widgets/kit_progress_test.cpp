/*
 * Checks that a progress control's maximum, minimum and value can be set through property names
 * registered for its class. A class without a registration of its own uses that of its ancestor,
 * and each setter returns false when it cannot write. Registrations and published properties are
 * shared by the whole program, so a test that changes a registration puts it back before it ends.
 */
#include "widgets/kit_progress.h"

#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/rtti/published.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

// A progress indicator of another kind, with its own property names.
class TKitGauge : public TProgressBar {
public:
    using TProgressBar::TProgressBar;
    // These values are kept apart from the Max, Min and Position of the base, so a test can tell
    // which set of properties was written.
    int GetMaxValue() const { return FMaxValue; }
    void SetMaxValue(int v) { FMaxValue = v; }
    int GetMinValue() const { return FMinValue; }
    void SetMinValue(int v) { FMinValue = v; }
    int GetProgress() const { return FProgress; }
    void SetProgress(int v) { FProgress = v; }
    int FMaxValue { 0 };
    int FMinValue { 0 };
    int FProgress { 0 };
};

// A class of its own, so that a floating property can be published on it without touching
// TKitGauge.
class TKitFloatGauge : public TKitGauge {
public:
    using TKitGauge::TKitGauge;
};

class KitProgress : public testing::Test {
protected:
    // Publishing is global, so it is done once for the suite and not before each test.
    static void SetUpTestSuite()
    {
        PublishIntegerProperty<TKitGauge>("MaxValue", &TKitGauge::GetMaxValue, &TKitGauge::SetMaxValue);
        PublishIntegerProperty<TKitGauge>("MinValue", &TKitGauge::GetMinValue, &TKitGauge::SetMinValue);
        PublishIntegerProperty<TKitGauge>("Progress", &TKitGauge::GetProgress, &TKitGauge::SetProgress);
        // A floating "Progress" hides the integer one on this class.
        TPropInfo floating;
        floating.Name = "Progress";
        floating.Kind = TTypeKind::tkFloat;
        floating.Owner = TClassRef::Of<TKitFloatGauge>();
        // No getter or setter is filled in: the setters must refuse the property by its kind,
        // before using it.
        PublishProperty(std::move(floating));
    }
    // Built anew for each test; it owns the controls the tests create and frees them.
    TForm Form { nullptr };
};

TEST_F(KitProgress, AProgressBarNeedsNoRegistration)
{
    auto* bar = new TProgressBar(&Form);
    bar->SetParent(&Form);
    EXPECT_TRUE(SupportsProgressControl(bar));
    EXPECT_TRUE(SetProgressMax(bar, 500));
    EXPECT_TRUE(SetProgressMin(bar, 10));
    EXPECT_TRUE(SetProgressValue(bar, 250));
    EXPECT_EQ(bar->GetMax(), 500);
    EXPECT_EQ(bar->GetMin(), 10);
    EXPECT_EQ(bar->GetPosition(), 250);
}

TEST_F(KitProgress, OtherControlsAndNoControlAreLeftAlone)
{
    auto* edit = new TEdit(&Form);
    EXPECT_FALSE(SupportsProgressControl(edit));
    EXPECT_FALSE(SetProgressMax(edit, 1));
    EXPECT_FALSE(SupportsProgressControl(nullptr));
    // No control is a plain false, so callers need not check for null first.
    EXPECT_FALSE(SetProgressValue(nullptr, 1));
}

TEST_F(KitProgress, ADerivedClassUsesItsOwnNamesAndUnregisteringTheBaseRemovesIt)
{
    auto* gauge = new TKitGauge(&Form);
    auto* bar = new TProgressBar(&Form);
    // Before registration the gauge is a progress bar and gets Max.
    EXPECT_TRUE(SetProgressMax(gauge, 40));
    EXPECT_EQ(gauge->GetMax(), 40);

    RegisterProgressControl(TClassRef::Of<TKitGauge>(), "MaxValue", "MinValue", "Progress");
    EXPECT_TRUE(SetProgressMax(gauge, 70));
    EXPECT_TRUE(SetProgressMin(gauge, 5));
    EXPECT_TRUE(SetProgressValue(gauge, 30));
    EXPECT_EQ(gauge->FMaxValue, 70);
    EXPECT_EQ(gauge->FMinValue, 5);
    EXPECT_EQ(gauge->FProgress, 30);
    // Still the 40 written before registration: the 70 went to MaxValue alone.
    EXPECT_EQ(gauge->GetMax(), 40);
    EXPECT_TRUE(SetProgressMax(bar, 90)); // the ancestor keeps its names
    EXPECT_EQ(bar->GetMax(), 90);

    // Removes the registrations of descendants too, which is why the gauge, registered under its
    // own names, is no longer supported either.
    UnRegisterProgressControl(TClassRef::Of<TProgressBar>());
    EXPECT_FALSE(SupportsProgressControl(gauge));
    EXPECT_FALSE(SupportsProgressControl(bar));
    // Restores the registration that other tests rely on; the gauge is supported again through its
    // ancestor.
    RegisterProgressControl(TClassRef::Of<TProgressBar>(), "Max", "Min", "Position");
    EXPECT_TRUE(SupportsProgressControl(gauge));
}

TEST_F(KitProgress, MissingOrNonIntegerPropertiesAreNotWritten)
{
    auto* floatGauge = new TKitFloatGauge(&Form);
    // Registering does not check the names. A wrong one shows only when its setter is called, and
    // the other properties keep working.
    RegisterProgressControl(TClassRef::Of<TKitFloatGauge>(), "NoSuchMaximum", "MinValue", "Progress");
    EXPECT_TRUE(SupportsProgressControl(floatGauge));
    EXPECT_FALSE(SetProgressMax(floatGauge, 3));
    // MinValue was published for TKitGauge and is found here by inheritance.
    EXPECT_TRUE(SetProgressMin(floatGauge, 3));
    // The integer Progress of the base is hidden by the floating one, so the setter must not fall
    // back to it.
    EXPECT_FALSE(SetProgressValue(floatGauge, 3));
    EXPECT_EQ(floatGauge->FProgress, 0);
    UnRegisterProgressControl(TClassRef::Of<TKitFloatGauge>());
}

TEST_F(KitProgress, NamesAreCutTo63Characters)
{
    std::string longName = "Progress" + std::string(70, 'x');
    // The full name has 8 + 70 = 78 characters. Only its first 63 are published, so the write
    // below succeeds only if registration cuts the name to the same length.
    PublishIntegerProperty<TKitGauge>(longName.substr(0, 63), &TKitGauge::GetProgress, &TKitGauge::SetProgress);
    auto* gauge = new TKitGauge(&Form);
    RegisterProgressControl(TClassRef::Of<TKitGauge>(), "MaxValue", "MinValue", longName);
    EXPECT_TRUE(SetProgressValue(gauge, 12));
    EXPECT_EQ(gauge->FProgress, 12);
    UnRegisterProgressControl(TClassRef::Of<TKitGauge>());
}
