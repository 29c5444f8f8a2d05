#pragma once

// A web transfer service for tests and benchmarks that play the server themselves:
// connected, no dial-up, and every request refused or empty until a subclass answers
// it.

#include "runtime/files/FileBuf.h"
#include "runtime/web/WebTransfer.h"

class CStubWebTransfer : public CWebTransfer
{
public:
    bool IsAvailable() const override { return true; }
    bool GetConnectedState(bool& connected, CStr*) override { return connected = true; }
    bool NeedsDialUp() override { return false; }
    bool AutoDial() override { return false; }
    bool Get(const CStr&, CFileBuf&, bool, CWebSecurityInfo*) override { return false; }
    bool Post(const CStr&, int32_t, bool, const CStr&, const CStr&, CFileBuf&, CWebSecurityInfo*) override
    {
        return false;
    }
    bool StartGet(const CStr&, CFileBuf&, bool, CWebSecurityInfo*) override { return false; }
    bool StartPost(const CStr&, int32_t, bool, const CStr&, const CStr&, CFileBuf&, CWebSecurityInfo*) override
    {
        return false;
    }
    bool Poll() override { return true; }
    void GetStatusText(CStr& text) override { text.Empty(); }
    void Cancel() override {}
    bool Succeeded() const override { return false; }
    void AppendFormField(CStr&, const CStr&, const CStr&) override {}
    bool HasReadFileEx() const override { return true; }
    int32_t GetContentLength() const override { return -1; }
    int32_t GetBytesReceived() const override { return 0; }
    CStr Unescape(const CStr& text) override { return text; }
};
