#pragma once

class CStr;

// The library's module and the game's window. The module handle is an address inside
// this library, stored while the library loads; the window handle is whatever the game
// passes with its window messages. Built on first use, never freed.
class CModuleInfo
{
public:
    static CModuleInfo& GetInstance();

    const void* GetInstanceHandle() const { return m_pInstanceHandle; }
    void SetInstanceHandle(const void* handle) { m_pInstanceHandle = handle; }
    void* GetWindowHandle() const { return m_pWindowHandle; }
    void SetWindowHandle(void* handle) { m_pWindowHandle = handle; }

    // The absolute path of the library's file; false without a module handle or when
    // the system names no file.
    bool GetModuleFileName(CStr* path) const;

private:
    CModuleInfo() = default;
    CModuleInfo(const CModuleInfo&) = delete;
    CModuleInfo& operator=(const CModuleInfo&) = delete;

    const void* m_pInstanceHandle = nullptr;
    void* m_pWindowHandle = nullptr;
};
