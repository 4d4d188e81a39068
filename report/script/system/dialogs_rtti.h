#pragma once

#include "platform/core/object.h"

class TvsScript;

// The dialogs every script may use: the message dialog's kinds and buttons
// with the option sets of the common dialogs, and the functions that ask
// the user through the dialog service: MessageDlg, InputBox, InputQuery.
class TvsDialogsRTTI final : public TObject {
public:
    explicit TvsDialogsRTTI(TvsScript& script);
};

// Enters the module in the list AddRTTI makes, after the system functions,
// once.
void vsRegisterDialogsRTTI();
