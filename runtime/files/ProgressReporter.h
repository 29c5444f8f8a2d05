#pragma once

#include <cstdint>

// Receives the texts of long tasks such as the start-up mounts.
class CProgressReporter
{
public:
    virtual ~CProgressReporter() = default;
    virtual void BeginTask() {}
    virtual void EndTask() {}
    virtual int32_t Report(const char* text, int32_t a, int32_t b) = 0;
};

// The process's reporter: does nothing.
class CNullProgressReporter : public CProgressReporter
{
public:
    static CNullProgressReporter& GetInstance();
    int32_t Report(const char*, int32_t, int32_t) override { return 0; }
};
