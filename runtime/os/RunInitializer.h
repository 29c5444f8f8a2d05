#pragma once

#include <functional>

// Calls the function with the object as its target (a member function of it, or a
// function taking it) and returns the object; load-time registration hooks of static
// objects run through it.
template <typename T, typename Function>
T* RunInitializer(T* object, Function function)
{
    std::invoke(function, object);
    return object;
}
