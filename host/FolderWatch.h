#pragma once

// Changes below a folder, seen through inotify: the folder and every folder below it
// are watched (new folders as they appear), and a burst of changes, as an editor makes
// when it writes a temporary file and renames it over the old one, counts as one. A
// burst is due once no change has come for a short quiet time, or a little later than
// that after its first change when changes keep coming.

#include <chrono>
#include <map>
#include <string>

class CFolderWatch
{
public:
    using CClock = std::chrono::steady_clock;

    // The quiet time that ends a burst, and the longest a burst is held back.
    static constexpr std::chrono::milliseconds kQuietTime{40};
    static constexpr std::chrono::milliseconds kLongestHold{150};

    CFolderWatch() = default;
    ~CFolderWatch();
    CFolderWatch(const CFolderWatch&) = delete;
    CFolderWatch& operator=(const CFolderWatch&) = delete;

    // Watches the folder's tree; false with the reason in `error`.
    bool Start(const std::string& folder, std::string* error);
    // The descriptor to wait on (readable when changes have come).
    int Fd() const { return m_Fd; }

    // Takes in the changes that have come, without waiting.
    void Read();
    // Whether a burst has begun, and whether it is due.
    bool IsPending() const { return m_Pending; }
    bool IsDue(CClock::time_point now) const;
    // How long until the pending burst is due (zero when it is).
    CClock::duration TimeUntilDue(CClock::time_point now) const;
    // Ends the pending burst; the time of its first change.
    CClock::time_point Take();

private:
    // Watches the folder and the folders below it; false when the folder itself cannot
    // be watched.
    bool AddTree(const std::string& folder);
    void Note(CClock::time_point now);

    int m_Fd = -1;
    std::string m_Root;
    std::map<int, std::string> m_Folders; // watch descriptor -> folder
    bool m_Pending = false;
    CClock::time_point m_First;
    CClock::time_point m_Last;
};
