#pragma once

#include <utility>

// Gives a variable a value for one scope and puts the value it had back when
// the scope ends, left normally or by an exception, unless Keep was called:
// the undo of a temporary change is written once, where the change is made.
template<typename T>
class TValueRestorer final {
public:
    TValueRestorer(T& variable, T temporary)
        : FVariable(variable)
        , FSaved(std::exchange(variable, std::move(temporary)))
    {
    }
    ~TValueRestorer()
    {
        if (!FKept)
            FVariable = std::move(FSaved);
    }
    TValueRestorer(const TValueRestorer&) = delete;
    TValueRestorer& operator=(const TValueRestorer&) = delete;

    // The change stays: the scope succeeded.
    void Keep() { FKept = true; }

private:
    T& FVariable;
    T FSaved;
    bool FKept { false };
};
