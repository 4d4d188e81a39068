#pragma once

#include "report/output/export/vez_property_editor.h"

// The editors of the standard property kinds and types.

#define VEZ_EDITOR_CONSTRUCTOR(Class, Base) \
    explicit Class(TvezCustomDesigner* designer) : Base(designer) { }

class TvezIntegerProperty : public TvezPropertyEditor {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezIntegerProperty, TvezPropertyEditor)
    std::string GetValue() override;
    void SetValue(const std::string& value) override;
};

class TvezFloatProperty final : public TvezPropertyEditor {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezFloatProperty, TvezPropertyEditor)
    std::string GetValue() override;
    void SetValue(const std::string& value) override;
};

class TvezCharProperty final : public TvezPropertyEditor {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezCharProperty, TvezPropertyEditor)
    std::string GetValue() override;
    void SetValue(const std::string& value) override;
};

class TvezStringProperty : public TvezPropertyEditor {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezStringProperty, TvezPropertyEditor)
    std::string GetValue() override;
    void SetValue(const std::string& value) override;
};

class TvezEnumProperty final : public TvezPropertyEditor {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezEnumProperty, TvezPropertyEditor)
    TvezPropertyAttributes GetAttributes() override;
    std::string GetValue() override;
    void GetValues() override;
    void SetValue(const std::string& value) override;
};

class TvezSetProperty final : public TvezPropertyEditor {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezSetProperty, TvezPropertyEditor)
    TvezPropertyAttributes GetAttributes() override;
    std::string GetValue() override;
};

// One member of a set property: "True" while the set holds it.
class TvezSetElementProperty : public TvezPropertyEditor {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezSetElementProperty, TvezPropertyEditor)
    TvezPropertyAttributes GetAttributes() override;
    // The member's name.
    std::string GetName() override;
    std::string GetValue() override;
    void GetValues() override;
    void SetValue(const std::string& value) override;

    int GetElement() const { return FElement; }
    void SetElement(int element) { FElement = element; }

private:
    int FElement { 0 };
};

class TvezClassProperty : public TvezPropertyEditor {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezClassProperty, TvezPropertyEditor)
    TvezPropertyAttributes GetAttributes() override;
    std::string GetValue() override;
};

// A reference to another object of the report, by its name.
class TvezComponentProperty final : public TvezPropertyEditor {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezComponentProperty, TvezPropertyEditor)
    TvezPropertyAttributes GetAttributes() override;
    std::string GetValue() override;
    void GetValues() override;
    void SetValue(const std::string& value) override;
};

class TvezNameProperty final : public TvezStringProperty {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezNameProperty, TvezStringProperty)
    TvezPropertyAttributes GetAttributes() override;
};

class TvezColorProperty final : public TvezIntegerProperty {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezColorProperty, TvezIntegerProperty)
    // Opens the colour dialog; true when a colour was chosen.
    bool Edit() override;
    TvezPropertyAttributes GetAttributes() override;
    std::string GetValue() override;
    void GetValues() override;
    void SetValue(const std::string& value) override;
    // The entry's text as the base draws it, after a square of the colour
    // it names.
    void OnDrawLBItem(TWinControl* control, int index, TRect rect, TOwnerDrawState state) override;
    // The value's text as the base draws it, after a square of the colour.
    void OnDrawItem(TCanvas& canvas, const TRect& rect) override;
};

class TvezFontProperty final : public TvezClassProperty {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezFontProperty, TvezClassProperty)
    // Opens the font dialog; true when a font was chosen.
    bool Edit() override;
    TvezPropertyAttributes GetAttributes() override;
};

class TvezFontNameProperty final : public TvezStringProperty {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezFontNameProperty, TvezStringProperty)
    TvezPropertyAttributes GetAttributes() override;
    void GetValues() override;
};

class TvezFontCharsetProperty final : public TvezIntegerProperty {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezFontCharsetProperty, TvezIntegerProperty)
    TvezPropertyAttributes GetAttributes() override;
    std::string GetValue() override;
    void GetValues() override;
    void SetValue(const std::string& value) override;
};

class TvezModalResultProperty final : public TvezIntegerProperty {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezModalResultProperty, TvezIntegerProperty)
    TvezPropertyAttributes GetAttributes() override;
    std::string GetValue() override;
    void GetValues() override;
    void SetValue(const std::string& value) override;
};

class TvezShortCutProperty final : public TvezPropertyEditor {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezShortCutProperty, TvezPropertyEditor)
    TvezPropertyAttributes GetAttributes() override;
    std::string GetValue() override;
    void GetValues() override;
    void SetValue(const std::string& value) override;
};

class TvezCursorProperty final : public TvezIntegerProperty {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezCursorProperty, TvezIntegerProperty)
    TvezPropertyAttributes GetAttributes() override;
    std::string GetValue() override;
    void GetValues() override;
    void SetValue(const std::string& value) override;
};

class TvezDateTimeProperty final : public TvezPropertyEditor {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezDateTimeProperty, TvezPropertyEditor)
    std::string GetValue() override;
    void SetValue(const std::string& value) override;
};

class TvezDateProperty final : public TvezPropertyEditor {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezDateProperty, TvezPropertyEditor)
    std::string GetValue() override;
    void SetValue(const std::string& value) override;
};

class TvezTimeProperty final : public TvezPropertyEditor {
public:
    VEZ_EDITOR_CONSTRUCTOR(TvezTimeProperty, TvezPropertyEditor)
    std::string GetValue() override;
    void SetValue(const std::string& value) override;
};

#undef VEZ_EDITOR_CONSTRUCTOR

// The integer of a typed text: decimal, or hexadecimal after "$"; the
// conversion error for anything else or a value outside 32 bits.
int64_t vezTextToInteger(const std::string& text);

// Enters the standard editors in the property-editor registry, and takes
// them out again.
void vezRegisterStandardEditors();
void vezUnregisterStandardEditors();
