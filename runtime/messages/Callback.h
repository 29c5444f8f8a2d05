#pragma once

#include <cstddef>
#include <cstdint>

// A small owned object that a control calls when something happens to it. It lives
// on the heap; a failed allocation yields null and nothing is constructed.
class CCallback
{
public:
    CCallback() = default;
    virtual ~CCallback() = default;
    CCallback(const CCallback&) = delete;
    CCallback& operator=(const CCallback&) = delete;

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    virtual int32_t Invoke() = 0;
    virtual bool IsEnabled() { return true; }
    // True when IsEnabled asks a test rather than answering true.
    virtual bool HasEnabledTest() { return false; }
    // The fifth operation of every callback; no callback class answers other than 0.
    virtual int32_t UnusedQuery() { return 0; }
};

// Calls a function with a user value.
class CFunctionCallback : public CCallback
{
public:
    using Function = int32_t (*)(intptr_t userValue);

    CFunctionCallback(Function function, intptr_t userValue) : m_pFunction(function), m_UserValue(userValue) {}

    // The function's result; 0 without a function.
    int32_t Invoke() override { return m_pFunction ? m_pFunction(m_UserValue) : 0; }

private:
    Function m_pFunction;
    intptr_t m_UserValue;
};

// Calls a member function of an object, optionally with a member function that says
// whether the callback is enabled. The object is not owned.
template <typename T>
class CMemberCallback : public CCallback
{
public:
    using Method = int32_t (T::*)();
    using Test = bool (T::*)();

    CMemberCallback(T* object, Method method, Test test = nullptr) : m_pObject(object), m_Method(method), m_Test(test) {}

    int32_t Invoke() override { return m_pObject && m_Method ? (m_pObject->*m_Method)() : 0; }
    // The method's result, or 1 when there is no method (or no object) to call.
    int32_t InvokeIfSet() { return m_pObject && m_Method ? (m_pObject->*m_Method)() : 1; }
    bool IsEnabled() override { return m_Test && m_pObject ? (m_pObject->*m_Test)() : true; }
    bool HasEnabledTest() override { return m_Test != nullptr; }
    T* GetObject() const { return m_pObject; }

private:
    T* m_pObject;
    Method m_Method;
    Test m_Test;
};
