#pragma once

#include "report/core/model/vez_view.h"

#include <string>

// A stand-in rich-text object: its text is RTF source, or plain text while
// its plain-text mode is on. Both can be set for a test and are set back
// by the next one that sets them.
class TvezRichView final : public TvezView {
public:
    using TvezView::TvezView;
    std::string GetComponentText() const override { return GetPlainTextMode() ? Plain : Source; }

    static inline std::string Source { "{\\rtf1 Итог}" };
    static inline std::string Plain { "Итог" };
};
