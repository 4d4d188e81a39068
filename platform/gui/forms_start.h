#pragma once

// The toolkit's start for forms, made once: the controls' start
// (StartControls) and the forms' view of every key before the control with
// the focus. The forms around that control with KeyPreview see the key,
// outermost first, and may clear it; then Alt with a character goes to the
// controls of the control's form, as their accelerator. Every form's
// constructor calls it, and so does InitApplication. Throws
// EInvalidOperation when an event loop without windows was started first.
void StartForms();
