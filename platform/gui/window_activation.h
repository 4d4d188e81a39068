#pragma once

#include <functional>
#include <memory>

class QObject;
class TForm;

// What a window learns of the window system's own doings: its state
// changed by the user (minimised, maximised, restored), and the whole
// application becoming the active one again. Each watch calls its handler
// until it is destroyed.

// Calls changed after the window system has changed form's window state;
// form's WindowState then tells the new one.
class TWindowStateWatch final {
public:
    TWindowStateWatch(TForm& form, std::function<void()> changed);
    ~TWindowStateWatch();
    TWindowStateWatch(const TWindowStateWatch&) = delete;
    TWindowStateWatch& operator=(const TWindowStateWatch&) = delete;

private:
    std::unique_ptr<QObject> FFilter;
};

// Calls activated each time the application becomes the active one (the
// user comes back to one of its windows).
class TApplicationActivationWatch final {
public:
    explicit TApplicationActivationWatch(std::function<void()> activated);
    ~TApplicationActivationWatch();
    TApplicationActivationWatch(const TApplicationActivationWatch&) = delete;
    TApplicationActivationWatch& operator=(const TApplicationActivationWatch&) = delete;

private:
    std::unique_ptr<QObject> FContext;
};

// Brings form's own window to the front and gives it the input.
void ActivateForm(TForm& form);
