#include "platform/FolderListingCache.h"

#include "platform/FileIdentity.h"
#include "runtime/strings/TextHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

namespace {

// Time stamps are coarse, so a listing made (or brought up to date) while its folder's
// time is recent may miss a change made in the same clock tick: such a listing is
// checked again on its next use.
constexpr int64_t kTrustMarginNs = 2000000000; // covers file systems with 2 s stamps

constexpr uint32_t kWatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR;

CFolderStamp StampOf(const struct stat& st)
{
    CFolderStamp stamp;
    stamp.m_Device = uint64_t(st.st_dev);
    stamp.m_Inode = uint64_t(st.st_ino);
    stamp.m_ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

bool ReadFolderStamp(const char* folder, CFolderStamp& stamp)
{
    struct stat st;
    if (stat(*folder ? folder : ".", &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    stamp = StampOf(st);
    return true;
}

int64_t NowNs()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int LastSlash(const CStr& path) { return path.IsEmpty() ? -1 : path.FindChar('/', path.GetLength() - 1, false); }

// Names compare ignoring case, so a walked name is known by the hash of its folded
// bytes; two names with one hash only cost a walk made again.
uint32_t FoldedNameHash(const char* name, unsigned length)
{
    uint32_t h = 2166136261u;
    for (unsigned i = 0; i < length; ++i) {
        const uint8_t ch = uint8_t(name[i]);
        h = (h ^ (ch >= 'A' && ch <= 'Z' ? ch + 32u : ch)) * 16777619u;
    }
    return h;
}

uint32_t TextHash(const char* text, unsigned length)
{
    uint32_t h = 2166136261u;
    for (unsigned i = 0; i < length; ++i)
        h = (h ^ uint8_t(text[i])) * 16777619u;
    return h;
}

bool IsSpecialComponent(const char* component, unsigned length)
{
    return length == 0 || (length == 1 && component[0] == '.') ||
           (length == 2 && component[0] == '.' && component[1] == '.');
}

// The epoll tags of the two things watched for changes.
constexpr uint32_t kTagNotify = 1;
constexpr uint32_t kTagMounts = 2;

// File systems whose every change passes through this machine's kernel, so that a
// watch sees them all (not so network and user-space file systems).
bool IsLocalFileSystem(int fd)
{
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return false;
    switch (uint32_t(fs.f_type)) {
    case 0xEF53u:     // ext2, ext3, ext4
    case 0x58465342u: // xfs
    case 0x9123683Eu: // btrfs
    case 0x01021994u: // tmpfs
    case 0x858458F6u: // ramfs
    case 0xF2F52010u: // f2fs
    case 0x794C7630u: // overlay
    case 0x2FC12FC1u: // zfs
    case 0xCA451A4Eu: // bcachefs
    case 0x4D44u:     // vfat
    case 0x2011BAB0u: // exfat
    case 0x7366746Eu: // ntfs3
        return true;
    default:
        return false;
    }
}

} // namespace

// The names of one folder, sorted by CompareDiskNames.
struct CFolderListingCache::CListing
{
    CFolderStamp m_Stamp;
    int64_t m_CheckedNs = 0; // when the listing was made or last brought up to date
    int m_Watch = -1;        // the watch that keeps it up to date, -1 without one
    uint32_t m_Count = 0;
    // Folded hashes of the names that walks looked up here, while m_WalkedGeneration
    // is the cache's: a change to one of them ends every walk.
    uint64_t m_WalkedGeneration = 0;
    uint32_t m_WalkedCount = 0;
    uint32_t m_WalkedCapacity = 0;
    uint32_t* m_pWalked = nullptr;
    uint32_t m_OffsetsCapacity = 0;
    uint32_t* m_pOffsets = nullptr; // into m_pNames
    char* m_pNames = nullptr;
    size_t m_NamesSize = 0;
    size_t m_NamesCapacity = 0;
    // One bit per folded name hash, so that most names the folder lacks are told at
    // once; a removed name leaves its bit. Null when it could not be made.
    uint64_t* m_pFilter = nullptr;
    uint32_t m_FilterBits = 0; // a power of two

    // The first name not below the name.
    uint32_t* LowerBound(const char* name) const
    {
        const char* names = m_pNames;
        return std::lower_bound(m_pOffsets, m_pOffsets + m_Count, name, [names](uint32_t offset, const char* key) {
            return CompareDiskNames(names + offset, key) < 0;
        });
    }
    // The entry that matches the name: exactly, else the first ignoring case.
    const char* Match(const char* name) const;
    bool Current() const { return m_Watch >= 0 && m_CheckedNs != 0; }
    bool WalkedThrough(uint64_t generation, const char* name) const;
    // Appends a name in no order; false when memory runs out.
    bool Append(const char* name);
    // Sixteen bits or more per name keep false hits rare.
    void MakeFilter();
    void AddToFilter(const char* name)
    {
        const uint32_t bit = FoldedNameHash(name, unsigned(std::strlen(name))) & (m_FilterBits - 1);
        m_pFilter[bit / 64] |= uint64_t(1) << (bit % 64);
    }
    bool MayHold(const char* name) const
    {
        if (!m_pFilter)
            return true;
        const uint32_t bit = FoldedNameHash(name, unsigned(std::strlen(name))) & (m_FilterBits - 1);
        return (m_pFilter[bit / 64] >> (bit % 64)) & 1;
    }
    void Insert(const char* name);
    void Remove(const char* name);
};

const char* CFolderListingCache::CListing::Match(const char* name) const
{
    if (!MayHold(name))
        return nullptr;
    // The first name not below the name ignoring case (as CompareTextNoCase orders):
    // every name between two others begins with what those two share with the name,
    // so each comparison starts after the shorter such part.
    const auto fold = [](char ch) {
        const unsigned u = uint8_t(ch);
        return u >= 'A' && u <= 'Z' ? u + 32 : u;
    };
    uint32_t low = 0, high = m_Count;
    unsigned sharedLow = 0, sharedHigh = 0;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        const char* candidate = m_pNames + m_pOffsets[middle];
        unsigned i = sharedLow < sharedHigh ? sharedLow : sharedHigh;
        while (fold(candidate[i]) == fold(name[i]) && name[i])
            ++i;
        if (fold(candidate[i]) < fold(name[i])) {
            low = middle + 1;
            sharedLow = i;
        } else {
            high = middle;
            sharedHigh = i;
        }
    }
    // Names equal ignoring case follow in byte order; the exact one wins.
    const auto sameFolded = [&fold](const char* a, const char* b) {
        for (; fold(*a) == fold(*b); ++a, ++b)
            if (!*a)
                return true;
        return false;
    };
    const char* match = nullptr;
    for (uint32_t at = low; at < m_Count && sameFolded(m_pNames + m_pOffsets[at], name); ++at) {
        const char* candidate = m_pNames + m_pOffsets[at];
        if (!match)
            match = candidate;
        if (std::strcmp(candidate, name) == 0)
            return candidate;
    }
    return match;
}

void CFolderListingCache::CListing::MakeFilter()
{
    uint32_t bits = 1024;
    while (bits < 16u * m_Count && bits < (1u << 28))
        bits *= 2;
    std::free(m_pFilter);
    m_pFilter = static_cast<uint64_t*>(std::calloc(bits / 64, sizeof(uint64_t)));
    m_FilterBits = m_pFilter ? bits : 0;
    if (m_pFilter)
        for (uint32_t i = 0; i < m_Count; ++i)
            AddToFilter(m_pNames + m_pOffsets[i]);
}

bool CFolderListingCache::CListing::WalkedThrough(uint64_t generation, const char* name) const
{
    if (m_WalkedGeneration != generation || m_WalkedCount == 0)
        return false;
    const uint32_t hash = FoldedNameHash(name, unsigned(std::strlen(name)));
    for (uint32_t i = 0; i < m_WalkedCount; ++i)
        if (m_pWalked[i] == hash)
            return true;
    return false;
}

bool CFolderListingCache::CListing::Append(const char* name)
{
    const size_t length = std::strlen(name) + 1;
    if (m_NamesSize > UINT32_MAX - length)
        return false;
    if (m_NamesSize + length > m_NamesCapacity) {
        const size_t capacity = std::max(m_NamesCapacity * 2, m_NamesSize + length + 256);
        char* grown = static_cast<char*>(std::realloc(m_pNames, capacity));
        if (!grown)
            return false;
        m_pNames = grown;
        m_NamesCapacity = capacity;
    }
    if (m_Count == m_OffsetsCapacity) {
        const uint32_t capacity = m_OffsetsCapacity ? m_OffsetsCapacity * 2 : 64;
        auto* grown = static_cast<uint32_t*>(std::realloc(m_pOffsets, capacity * sizeof(uint32_t)));
        if (!grown)
            return false;
        m_pOffsets = grown;
        m_OffsetsCapacity = capacity;
    }
    std::memcpy(m_pNames + m_NamesSize, name, length);
    m_pOffsets[m_Count++] = uint32_t(m_NamesSize);
    m_NamesSize += length;
    return true;
}

void CFolderListingCache::CListing::Insert(const char* name)
{
    uint32_t* at = LowerBound(name);
    if (at != m_pOffsets + m_Count && std::strcmp(m_pNames + *at, name) == 0)
        return;
    const uint32_t index = uint32_t(at - m_pOffsets);
    if (!Append(name)) {
        m_CheckedNs = 0; // made again on its next use
        return;
    }
    const uint32_t offset = m_pOffsets[m_Count - 1];
    std::memmove(m_pOffsets + index + 1, m_pOffsets + index, (m_Count - 1 - index) * sizeof(uint32_t));
    m_pOffsets[index] = offset;
    if (m_pFilter && 8u * m_Count > m_FilterBits)
        MakeFilter();
    else if (m_pFilter)
        AddToFilter(name);
}

void CFolderListingCache::CListing::Remove(const char* name)
{
    uint32_t* at = LowerBound(name);
    if (at == m_pOffsets + m_Count || std::strcmp(m_pNames + *at, name) != 0)
        return;
    std::memmove(at, at + 1, size_t(m_pOffsets + m_Count - at - 1) * sizeof(uint32_t));
    --m_Count;
}

// Tells without a system call whether the inotify instance or the mount table became
// ready since the ring was last reset. Each is polled (multishot) on an io_uring whose
// task work runs only when its thread asks for it; a wake-up queues that work, which
// sets IORING_SQ_TASKRUN in the shared ring at once, in the system call of whichever
// process made the change. So a clear flag and an empty completion queue mean nothing
// happened since the last reset. Only the thread that made the ring may reset it, and
// once that thread ends the ring is trusted no more.
class CFolderListingCache::CChangeRing
{
public:
    CChangeRing() = default;
    CChangeRing(const CChangeRing&) = delete;
    CChangeRing& operator=(const CChangeRing&) = delete;
    ~CChangeRing() { Close(); }

    // False when io_uring is not there (an old kernel, turned off, filtered). The flag
    // is set when the thread that opens the ring ends; it outlives the ring.
    bool Open(int notify, std::atomic<bool>* ownerEnded);
    void Close();
    bool IsQuiet() const;
    // Runs the task work, takes the completions and polls again what stopped; false
    // when the ring cannot be used any more.
    bool Reset();
    bool IsOwnedHere() const { return !m_pOwnerEnded->load() && pthread_equal(pthread_self(), m_Owner) != 0; }

private:
    bool Arm(uint64_t tag);
    int Enter(unsigned submit, unsigned flags);

    int m_Ring = -1;
    int m_Notify = -1;
    int m_Mounts = -1; // a descriptor of its own: a poll of it takes the news
    pthread_t m_Owner = {};
    std::atomic<bool>* m_pOwnerEnded = nullptr;
    bool m_Primed = false; // reset at least once since it was armed
    bool m_Armed[2] = {};
    void* m_pRingMemory = nullptr;
    size_t m_RingSize = 0;
    void* m_pCompletionMemory = nullptr; // null when one mapping holds both rings
    size_t m_CompletionSize = 0;
    io_uring_sqe* m_pEntries = nullptr;
    size_t m_EntriesSize = 0;
    unsigned* m_pSubmitTail = nullptr;
    unsigned* m_pSubmitMask = nullptr;
    unsigned* m_pSubmitFlags = nullptr;
    unsigned* m_pSubmitArray = nullptr;
    unsigned* m_pCompletionHead = nullptr;
    unsigned* m_pCompletionTail = nullptr;
    unsigned* m_pCompletionMask = nullptr;
    io_uring_cqe* m_pCompletions = nullptr;
};

namespace {

constexpr uint64_t kRingNotify = 0;
constexpr uint64_t kRingMounts = 1;

// Tells the ring when the thread that owns it ends.
struct CRingOwnerMark
{
    std::atomic<bool>* m_pEnded = nullptr;
    ~CRingOwnerMark()
    {
        if (m_pEnded)
            m_pEnded->store(true);
    }
};

// Initial-exec for the reason given at the HTTP module's thread-locals: the library is
// loaded with dlopen too.
[[gnu::tls_model("initial-exec")]] thread_local CRingOwnerMark t_RingOwner;

template <typename T> T* At(void* base, uint32_t offset) { return reinterpret_cast<T*>(static_cast<char*>(base) + offset); }

} // namespace

bool CFolderListingCache::CChangeRing::Open(int notify, std::atomic<bool>* ownerEnded)
{
    m_pOwnerEnded = ownerEnded;
    io_uring_params params = {};
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN | IORING_SETUP_TASKRUN_FLAG;
    m_Ring = int(syscall(__NR_io_uring_setup, 4u, &params));
    if (m_Ring < 0)
        return false;
    m_RingSize = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    m_CompletionSize = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    const bool single = (params.features & IORING_FEAT_SINGLE_MMAP) != 0;
    if (single)
        m_RingSize = std::max(m_RingSize, m_CompletionSize);
    m_EntriesSize = params.sq_entries * sizeof(io_uring_sqe);
    void* ring = mmap(nullptr, m_RingSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, m_Ring, IORING_OFF_SQ_RING);
    m_pRingMemory = ring == MAP_FAILED ? nullptr : ring;
    void* completions = ring;
    if (m_pRingMemory && !single) {
        completions = mmap(nullptr, m_CompletionSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, m_Ring,
                           IORING_OFF_CQ_RING);
        m_pCompletionMemory = completions == MAP_FAILED ? nullptr : completions;
    }
    void* entries = mmap(nullptr, m_EntriesSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, m_Ring, IORING_OFF_SQES);
    m_pEntries = entries == MAP_FAILED ? nullptr : static_cast<io_uring_sqe*>(entries);
    m_Mounts = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (!m_pRingMemory || (!single && !m_pCompletionMemory) || !m_pEntries || m_Mounts < 0) {
        Close();
        return false;
    }
    m_pSubmitTail = At<unsigned>(ring, params.sq_off.tail);
    m_pSubmitMask = At<unsigned>(ring, params.sq_off.ring_mask);
    m_pSubmitFlags = At<unsigned>(ring, params.sq_off.flags);
    m_pSubmitArray = At<unsigned>(ring, params.sq_off.array);
    m_pCompletionHead = At<unsigned>(completions, params.cq_off.head);
    m_pCompletionTail = At<unsigned>(completions, params.cq_off.tail);
    m_pCompletionMask = At<unsigned>(completions, params.cq_off.ring_mask);
    m_pCompletions = At<io_uring_cqe>(completions, params.cq_off.cqes);
    m_Notify = notify;
    m_Owner = pthread_self();
    m_pOwnerEnded->store(false);
    m_Primed = false;
    if (!Arm(kRingNotify) || !Arm(kRingMounts)) {
        Close();
        return false;
    }
    t_RingOwner.m_pEnded = m_pOwnerEnded;
    return true;
}

void CFolderListingCache::CChangeRing::Close()
{
    if (m_pEntries)
        munmap(m_pEntries, m_EntriesSize);
    if (m_pCompletionMemory)
        munmap(m_pCompletionMemory, m_CompletionSize);
    if (m_pRingMemory)
        munmap(m_pRingMemory, m_RingSize);
    m_pEntries = nullptr;
    m_pCompletionMemory = nullptr;
    m_pRingMemory = nullptr;
    for (int* fd : {&m_Ring, &m_Mounts}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    m_Armed[0] = m_Armed[1] = false;
    m_Primed = false;
}

int CFolderListingCache::CChangeRing::Enter(unsigned submit, unsigned flags)
{
    for (;;) {
        const int done = int(syscall(__NR_io_uring_enter, m_Ring, submit, 0u, flags, nullptr, size_t(0)));
        if (done >= 0 || errno != EINTR)
            return done;
    }
}

bool CFolderListingCache::CChangeRing::Arm(uint64_t tag)
{
    const unsigned tail = *m_pSubmitTail;
    const unsigned index = tail & *m_pSubmitMask;
    io_uring_sqe& entry = m_pEntries[index];
    std::memset(&entry, 0, sizeof entry);
    entry.opcode = IORING_OP_POLL_ADD;
    entry.fd = tag == kRingNotify ? m_Notify : m_Mounts;
    entry.poll32_events = tag == kRingNotify ? POLLIN : POLLPRI;
    entry.len = IORING_POLL_ADD_MULTI;
    entry.user_data = tag;
    m_pSubmitArray[index] = index;
    __atomic_store_n(m_pSubmitTail, tail + 1, __ATOMIC_RELEASE);
    m_Armed[tag] = Enter(1, 0) == 1;
    return m_Armed[tag];
}

bool CFolderListingCache::CChangeRing::IsQuiet() const
{
    if (m_Ring < 0 || !m_Primed || !m_Armed[0] || !m_Armed[1] || m_pOwnerEnded->load())
        return false;
    const unsigned flags = __atomic_load_n(m_pSubmitFlags, __ATOMIC_ACQUIRE);
    return (flags & (IORING_SQ_TASKRUN | IORING_SQ_CQ_OVERFLOW)) == 0 &&
           __atomic_load_n(m_pCompletionTail, __ATOMIC_ACQUIRE) == *m_pCompletionHead;
}

bool CFolderListingCache::CChangeRing::Reset()
{
    if (m_Ring < 0 || !IsOwnedHere())
        return false;
    for (int round = 0; round < 4; ++round) {
        if (Enter(0, IORING_ENTER_GETEVENTS) < 0)
            return false;
        unsigned head = *m_pCompletionHead;
        const unsigned tail = __atomic_load_n(m_pCompletionTail, __ATOMIC_ACQUIRE);
        for (; head != tail; ++head) {
            const io_uring_cqe& done = m_pCompletions[head & *m_pCompletionMask];
            if (done.user_data <= kRingMounts && !(done.flags & IORING_CQE_F_MORE))
                m_Armed[done.user_data] = false;
        }
        __atomic_store_n(m_pCompletionHead, head, __ATOMIC_RELEASE);
        for (uint64_t tag : {kRingNotify, kRingMounts})
            if (!m_Armed[tag] && !Arm(tag))
                return false;
        if ((__atomic_load_n(m_pSubmitFlags, __ATOMIC_ACQUIRE) & IORING_SQ_CQ_OVERFLOW) == 0) {
            m_Primed = true;
            return true;
        }
    }
    return false;
}

CFolderListingCache::CFolderListingCache()
{
    pthread_atfork(nullptr, nullptr, [] { GetInstance().LoseWatches(); });
}

CFolderListingCache& CFolderListingCache::GetInstance()
{
    static CFolderListingCache* cache = new CFolderListingCache;
    return *cache;
}

void CFolderListingCache::FreeListing(CListing* listing)
{
    if (!listing)
        return;
    if (listing->m_Watch >= 0 && m_Notify >= 0)
        inotify_rm_watch(m_Notify, listing->m_Watch);
    if (listing->m_WalkedGeneration == m_Generation)
        ForgetWalks(); // a walk leads through it
    std::free(listing->m_pWalked);
    std::free(listing->m_pFilter);
    std::free(listing->m_pOffsets);
    std::free(listing->m_pNames);
    delete listing;
}

void CFolderListingCache::Clear()
{
    for (CListing*& slot : m_pSlots) {
        FreeListing(slot);
        slot = nullptr;
    }
    m_Used = 0;
}

void CFolderListingCache::LoseWatches()
{
    // The child shares its parent's inotify instance: reading from it would take
    // changes away from the parent. Without the lock: the child has one thread.
    for (int* fd : {&m_Notify, &m_Poll, &m_Mounts}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    delete m_pRing;
    m_pRing = nullptr;
    ForgetWalks();
    for (CListing* listing : m_pSlots) {
        if (listing) {
            listing->m_Watch = -1;
            listing->m_CheckedNs = 0;
        }
    }
}

bool CFolderListingCache::Find(const char* folder, const CFolderStamp* known, const char* name, unsigned nameLength,
                               CStr& found)
{
    CFolderStamp stamp;
    if (known)
        stamp = *known;
    else if (!ReadFolderStamp(folder, stamp))
        return false;
    CStr key(name, nameLength);
    std::lock_guard<std::mutex> lock(m_Mutex);
    CListing* listing = Get(stamp, *folder ? folder : ".");
    const char* match = listing ? listing->Match(key.GetText()) : nullptr;
    if (!match)
        return false;
    found = match;
    return true;
}

namespace {

// The folder and name joined as the disk layer joins them, with '/' for every '\\';
// false when the path is relative or longer than the buffer.
constexpr unsigned kJoinedPathSize = 1024;

bool JoinAbsolute(const char* folder, const char* name, size_t nameLength, char (&path)[kJoinedPathSize],
                  unsigned& length)
{
    const size_t folderLength = std::strlen(folder);
    const bool separator = folderLength > 0 && folder[folderLength - 1] != '/' && folder[folderLength - 1] != '\\';
    const size_t total = folderLength + (separator ? 1 : 0) + nameLength;
    if (total >= kJoinedPathSize)
        return false;
    std::memcpy(path, folder, folderLength);
    path[folderLength] = '/';
    std::memcpy(path + folderLength + (separator ? 1 : 0), name, nameLength + 1);
    for (char* p = path; (p = static_cast<char*>(std::memchr(p, '\\', size_t(path + total - p)))) != nullptr; ++p)
        *p = '/';
    length = unsigned(total);
    return path[0] == '/'; // relative paths depend on the current folder
}

} // namespace

bool CFolderListingCache::KnowsMissing(const char* folder, const char* name, const char* otherFolder)
{
    char paths[2][kJoinedPathSize];
    unsigned lengths[2];
    const unsigned count = otherFolder ? 2 : 1;
    if (!folder || !name)
        return false;
    const size_t nameLength = std::strlen(name);
    if (!JoinAbsolute(folder, name, nameLength, paths[0], lengths[0]) ||
        (otherFolder && !JoinAbsolute(otherFolder, name, nameLength, paths[1], lengths[1])))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!EnsurePoll())
        return false;
    const auto allMissing = [&] {
        for (unsigned i = 0; i < count; ++i)
            if (!IsMissing(paths[i], lengths[i]))
                return false;
        return true;
    };
    // Where changes cost a system call to take in, only a missing name needs them: a
    // name that the listings hold is asked of the disk anyway.
    if (m_pRing) {
        TakeChanges();
        return allMissing();
    }
    return allMissing() && (!TakeChanges() || allMissing());
}

CFolderListingCache::CWalkedFolder* CFolderListingCache::FindWalked(const char* folder, unsigned length)
{
    const auto matches = [&](const CWalkedFolder& walked) {
        return walked.m_Generation == m_Generation && walked.m_Folder.GetLength() == length &&
               std::memcmp(walked.m_Folder.GetText(), folder, length) == 0;
    };
    for (uint32_t recent : m_RecentWalked)
        if (matches(m_Walked[recent]))
            return &m_Walked[recent];
    const uint32_t hash = TextHash(folder, length);
    // Live entries fill their probe runs: every entry went stale at once.
    for (uint32_t slot = hash & (kWalkedSlots - 1); m_Walked[slot].m_Generation == m_Generation;
         slot = (slot + 1) & (kWalkedSlots - 1)) {
        if (m_Walked[slot].m_Hash == hash && matches(m_Walked[slot])) {
            m_RecentWalked[1] = m_RecentWalked[0];
            m_RecentWalked[0] = slot;
            return &m_Walked[slot];
        }
    }
    return nullptr;
}

bool CFolderListingCache::IsMissing(const char* path, unsigned length)
{
    unsigned slash = length;
    while (slash > 0 && path[slash - 1] != '/')
        --slash;
    // path[slash - 1] is the last '/', and slash > 0 as the path is absolute.
    const char* name = path + slash;
    if (IsSpecialComponent(name, length - slash))
        return false;
    const unsigned folderLength = slash > 1 ? slash - 1 : 1;
    const CWalkedFolder* walked = FindWalked(path, folderLength);
    if (!walked)
        walked = WalkAndRemember(path, folderLength);
    if (!walked || walked->m_Walk == EWalk::Unknown)
        return false;
    return walked->m_Walk == EWalk::Missing || (walked->m_pListing->Current() && !walked->m_pListing->Match(name));
}

// Folders that cannot be told are remembered too, so that asking again costs nothing.
const CFolderListingCache::CWalkedFolder* CFolderListingCache::WalkAndRemember(const char* folder, unsigned length)
{
    // A change met on the way (a listing brought up to date takes in every folder's
    // changes) makes the walk start again.
    CListing* listing = nullptr;
    EWalk walk = EWalk::Unknown;
    bool settled = false;
    for (int attempt = 0; attempt < 3 && !settled; ++attempt) {
        const uint64_t generation = m_Generation;
        walk = Walk(folder, length, listing);
        settled = m_Generation == generation;
    }
    if (!settled)
        return nullptr;
    if (m_WalkedUsedGeneration != m_Generation) {
        m_WalkedUsedGeneration = m_Generation;
        m_WalkedUsed = 0;
    }
    if (m_WalkedUsed >= kMaxWalked) {
        ForgetWalks(); // with the names each walk noted
        return nullptr;
    }
    const uint32_t hash = TextHash(folder, length);
    uint32_t slot = hash & (kWalkedSlots - 1);
    while (m_Walked[slot].m_Generation == m_Generation)
        slot = (slot + 1) & (kWalkedSlots - 1);
    CWalkedFolder& walked = m_Walked[slot];
    walked.m_Folder.Assign(folder, length);
    walked.m_Hash = hash;
    walked.m_Generation = m_Generation;
    walked.m_Walk = walk;
    walked.m_pListing = walk == EWalk::Found ? listing : nullptr;
    ++m_WalkedUsed;
    return &walked;
}

// From "/" down, each component is matched in its folder's listing as the resolver
// matches it; each name looked up is noted in its folder, so that a change to it ends
// the walk's answer, and each listing passed is marked, so that its end does.
CFolderListingCache::EWalk CFolderListingCache::Walk(const char* folder, unsigned length, CListing*& found)
{
    // "." and ".." (and empty parts) are left to the disk.
    for (unsigned pos = 1; pos < length;) {
        unsigned end = pos;
        while (end < length && folder[end] != '/')
            ++end;
        if (IsSpecialComponent(folder + pos, end - pos))
            return EWalk::Unknown;
        pos = end + 1;
    }
    const uint64_t generation = m_Generation;
    CStr resolved("/");
    CListing* listing = GetWatched(resolved);
    if (!listing || m_Generation != generation)
        return EWalk::Unknown;
    for (unsigned pos = 1; pos < length;) {
        unsigned end = pos;
        while (end < length && folder[end] != '/')
            ++end;
        NoteWalkedName(listing, folder + pos, end - pos);
        const CStr component(folder + pos, end - pos);
        const char* actual = listing->Match(component.GetText());
        if (m_Generation != generation)
            return EWalk::Unknown;
        if (!actual)
            return EWalk::Missing;
        if (resolved.GetLength() > 1)
            resolved += '/';
        resolved += actual;
        listing = GetWatched(resolved);
        if (!listing || m_Generation != generation)
            return EWalk::Unknown;
        pos = end + 1;
    }
    MarkWalked(listing);
    found = listing;
    return EWalk::Found;
}

CFolderListingCache::CListing* CFolderListingCache::GetWatched(const CStr& folder)
{
    CFolderStamp stamp;
    if (!ReadFolderStamp(folder.GetText(), stamp))
        return nullptr;
    CListing* listing = Get(stamp, folder.GetText());
    return listing && listing->Current() ? listing : nullptr;
}

void CFolderListingCache::MarkWalked(CListing* listing)
{
    if (listing->m_WalkedGeneration != m_Generation) {
        listing->m_WalkedGeneration = m_Generation;
        listing->m_WalkedCount = 0;
    }
}

void CFolderListingCache::NoteWalkedName(CListing* listing, const char* name, unsigned length)
{
    MarkWalked(listing);
    const uint32_t hash = FoldedNameHash(name, length);
    for (uint32_t i = 0; i < listing->m_WalkedCount; ++i)
        if (listing->m_pWalked[i] == hash)
            return;
    if (listing->m_WalkedCount == listing->m_WalkedCapacity) {
        const uint32_t capacity = listing->m_WalkedCapacity ? listing->m_WalkedCapacity * 2 : 8;
        auto* grown = static_cast<uint32_t*>(std::realloc(listing->m_pWalked, capacity * sizeof(uint32_t)));
        if (!grown) {
            // Unnoted, the name could change unseen: no walk through here counts.
            listing->m_CheckedNs = 0;
            ForgetWalks();
            return;
        }
        listing->m_pWalked = grown;
        listing->m_WalkedCapacity = capacity;
    }
    listing->m_pWalked[listing->m_WalkedCount++] = hash;
}

void CFolderListingCache::Forget(const char* folder)
{
    CFolderStamp stamp;
    if (!ReadFolderStamp(folder, stamp))
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const uint32_t slot = FindSlot(stamp.m_Device, stamp.m_Inode);
    // A watched listing learns of the change from its watch.
    if (m_pSlots[slot] && m_pSlots[slot]->m_Watch < 0)
        m_pSlots[slot]->m_CheckedNs = 0;
}

uint64_t CFolderListingCache::GetScanCount()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Scans;
}

void CFolderListingCache::ForgetAll()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Clear();
}

uint32_t CFolderListingCache::FindSlot(uint64_t device, uint64_t inode) const
{
    const uint64_t h = inode * 0x9E3779B97F4A7C15ull ^ device * 0xC2B2AE3D27D4EB4Full;
    uint32_t slot = uint32_t(h >> 40) & (kSlots - 1);
    while (m_pSlots[slot] && (m_pSlots[slot]->m_Stamp.m_Device != device || m_pSlots[slot]->m_Stamp.m_Inode != inode))
        slot = (slot + 1) & (kSlots - 1);
    return slot;
}

CFolderListingCache::CListing* CFolderListingCache::Get(const CFolderStamp& stamp, const char* folder)
{
    uint32_t slot = FindSlot(stamp.m_Device, stamp.m_Inode);
    CListing* listing = m_pSlots[slot];
    if (listing) {
        // Nothing can have changed unseen when the folder's time is what the listing
        // knows and was old already when the listing was last made or brought up to date.
        if (listing->m_Stamp.m_ModifiedNs == stamp.m_ModifiedNs &&
            listing->m_Stamp.m_ModifiedNs + kTrustMarginNs < listing->m_CheckedNs)
            return listing;
        if (listing->m_Watch >= 0) {
            const int64_t now = NowNs();
            ApplyChanges();
            if (listing->m_Watch >= 0 && listing->m_CheckedNs != 0) {
                listing->m_Stamp = stamp;
                listing->m_CheckedNs = now;
                return listing;
            }
        }
    }
    CListing* fresh = Scan(folder, stamp);
    if (!fresh)
        return listing; // keep what we had rather than nothing
    if (listing) {
        if (listing->m_Watch == fresh->m_Watch)
            listing->m_Watch = -1; // the same folder's watch goes on
        FreeListing(listing);
        m_pSlots[slot] = fresh;
        return fresh;
    }
    if (m_Used >= kMaxListings) {
        Clear();
        slot = FindSlot(stamp.m_Device, stamp.m_Inode);
    }
    m_pSlots[slot] = fresh;
    ++m_Used;
    return fresh;
}

bool CFolderListingCache::EnsureNotify()
{
    if (m_Notify < 0 && !m_NotifyFailed) {
        m_Notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_NotifyFailed = m_Notify < 0;
    }
    return m_Notify >= 0;
}

// One wait of no time tells both whether folders changed and whether the mount table
// did (a folder mounted over another is no change to any listing).
bool CFolderListingCache::EnsurePoll()
{
    if (m_Poll >= 0)
        return true;
    if (m_PollFailed || !EnsureNotify())
        return false;
    m_Poll = epoll_create1(EPOLL_CLOEXEC);
    m_Mounts = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    epoll_event notify = {};
    notify.events = EPOLLIN;
    notify.data.u32 = kTagNotify;
    epoll_event mounts = {};
    mounts.events = EPOLLPRI;
    mounts.data.u32 = kTagMounts;
    if (m_Poll < 0 || m_Mounts < 0 || epoll_ctl(m_Poll, EPOLL_CTL_ADD, m_Notify, &notify) != 0 ||
        epoll_ctl(m_Poll, EPOLL_CTL_ADD, m_Mounts, &mounts) != 0) {
        for (int* fd : {&m_Poll, &m_Mounts}) {
            if (*fd >= 0)
                close(*fd);
            *fd = -1;
        }
        m_PollFailed = true;
        return false;
    }
    m_pRing = new (std::nothrow) CChangeRing;
    if (m_pRing && !m_pRing->Open(m_Notify, &m_RingOwnerEnded)) {
        delete m_pRing;
        m_pRing = nullptr;
    }
    // Walks made before the mount table was watched cannot be trusted.
    ForgetWalks();
    return true;
}

bool CFolderListingCache::TakeChanges()
{
    if (m_pRing) {
        if (m_pRing->IsQuiet())
            return false;
        // The ring first, then the wait: what happens between them is seen by both.
        if (m_pRing->IsOwnedHere() && !m_pRing->Reset()) {
            delete m_pRing;
            m_pRing = nullptr;
        }
    }
    epoll_event events[2];
    const int count = epoll_wait(m_Poll, events, 2, 0);
    if (count < 0) {
        ForgetWalks(); // nothing is known about what happened
        return true;
    }
    for (int i = 0; i < count; ++i) {
        if (events[i].data.u32 == kTagMounts)
            ForgetWalks();
        else
            ApplyChanges();
    }
    return count > 0;
}

void CFolderListingCache::Watch(CListing* listing, const char* folder)
{
    if (EnsureNotify())
        listing->m_Watch = inotify_add_watch(m_Notify, folder, kWatchedChanges);
}

CFolderListingCache::CListing* CFolderListingCache::Scan(const char* folder, const CFolderStamp& stamp)
{
    ++m_Scans;
    const int64_t now = NowNs();
    DIR* dir = opendir(folder);
    if (!dir)
        return nullptr;
    auto* listing = new (std::nothrow) CListing;
    bool ok = listing != nullptr;
    // Watched before it is read, so no change can fall between the two; changes made
    // while it is read are applied afterwards, which leaves each name as it ended.
    if (ok && IsLocalFileSystem(dirfd(dir)))
        Watch(listing, folder);
    while (ok) {
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        ok = listing->Append(name);
    }
    closedir(dir);
    if (!ok) {
        FreeListing(listing);
        return nullptr;
    }
    const char* names = listing->m_pNames;
    std::sort(listing->m_pOffsets, listing->m_pOffsets + listing->m_Count,
              [names](uint32_t a, uint32_t b) { return CompareDiskNames(names + a, names + b) < 0; });
    listing->MakeFilter();
    listing->m_Stamp = stamp;
    listing->m_CheckedNs = now;
    return listing;
}

void CFolderListingCache::ApplyChanges()
{
    if (m_Notify < 0)
        return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t length = read(m_Notify, buffer, sizeof buffer);
        if (length <= 0)
            return; // nothing more (or the instance failed: the watches tell nothing)
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = event.len ? buffer + at + sizeof event : "";
            ApplyChange(event.wd, event.mask, name);
            at += ssize_t(sizeof event + event.len);
        }
    }
}

void CFolderListingCache::ApplyChange(int watch, uint32_t mask, const char* name)
{
    if (mask & IN_Q_OVERFLOW) {
        // Changes were lost: every watched listing is made again.
        ForgetWalks();
        for (CListing* listing : m_pSlots) {
            if (listing && listing->m_Watch >= 0) {
                inotify_rm_watch(m_Notify, listing->m_Watch);
                listing->m_Watch = -1;
                listing->m_CheckedNs = 0;
            }
        }
        return;
    }
    CListing* listing = nullptr;
    for (CListing* candidate : m_pSlots)
        if (candidate && candidate->m_Watch == watch)
            listing = candidate;
    if (!listing)
        return;
    if (mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        if (listing->m_WalkedGeneration == m_Generation)
            ForgetWalks();
        if (!(mask & IN_IGNORED))
            inotify_rm_watch(m_Notify, watch);
        listing->m_Watch = -1;
        listing->m_CheckedNs = 0;
        return;
    }
    if (listing->WalkedThrough(m_Generation, name))
        ForgetWalks();
    if (mask & (IN_CREATE | IN_MOVED_TO)) {
        listing->Insert(name);
    } else if (mask & (IN_DELETE | IN_MOVED_FROM)) {
        listing->Remove(name);
    }
}

int CompareDiskNames(const char* a, const char* b)
{
    const int folded = CompareTextNoCase(a, b);
    return folded != 0 ? folded : std::strcmp(a, b);
}

CStr NormalizedDiskPath(const char* path)
{
    CStr out(path ? path : "");
    out.ReplaceChar('\\', '/');
    return out;
}

CStr DiskFolderOf(const CStr& path)
{
    const int last = LastSlash(path);
    if (last < 0)
        return CStr();
    if (last == 0)
        return CStr("/");
    return path.Mid(0, unsigned(last));
}

const char* DiskNamePart(const CStr& path)
{
    const int last = LastSlash(path);
    return path.GetText() + (last < 0 ? 0 : last + 1);
}

// From the deepest folder above the path that exists as given, each further component
// is looked up in its folder's listing.
bool ResolveMissingDiskPath(const CStr& path, CStr& out, struct stat* status)
{
    const char* p = path.GetText();
    const unsigned length = path.GetLength();
    struct stat st;
    int start = -1; // index of the '/' that ends the exact prefix, -1 for none
    bool haveFolderStamp = false;
    CFolderStamp folderStamp;
    for (int i = int(length) - 1; i >= 0; --i) {
        if (p[i] != '/')
            continue;
        const CStr prefix = i == 0 ? CStr("/") : CStr(p, unsigned(i));
        if (stat(prefix.GetText(), &st) == 0 && S_ISDIR(st.st_mode)) {
            start = i;
            haveFolderStamp = true;
            folderStamp = StampOf(st);
            break;
        }
    }
    CStr resolved;
    unsigned pos = 0;
    if (start >= 0) {
        resolved.Assign(p, unsigned(start) + 1);
        pos = unsigned(start) + 1;
    }
    CFolderListingCache& listings = CFolderListingCache::GetInstance();
    while (pos <= length) {
        unsigned end = pos;
        while (end < length && p[end] != '/')
            ++end;
        const bool last = end >= length;
        const char* component = p + pos;
        const unsigned componentLength = end - pos;
        // The folder searched: what is resolved so far, without its trailing '/'.
        CStr folder(resolved);
        if (folder.GetLength() > 1 && folder.GetByteAt(folder.GetLength() - 1) == '/')
            folder.Delete(folder.GetLength() - 1, 1);
        CStr actual;
        const bool special = componentLength == 0 || (componentLength == 1 && component[0] == '.') ||
                             (componentLength == 2 && component[0] == '.' && component[1] == '.');
        if (special) {
            resolved.Append(component, componentLength);
        } else if (listings.Find(folder.GetText(), haveFolderStamp ? &folderStamp : nullptr, component, componentLength,
                                 actual)) {
            resolved.Append(actual);
        } else {
            // Missing: the rest keeps the case it is given.
            resolved.Append(component, length - pos);
            out = resolved;
            return false;
        }
        haveFolderStamp = false;
        if (last)
            break;
        resolved += '/';
        pos = end + 1;
    }
    out = resolved;
    return stat(out.GetText(), status ? status : &st) == 0;
}

bool ResolveDiskPath(const CStr& path, CStr& out)
{
    struct stat st;
    if (path.IsEmpty()) {
        out.Empty();
        return false;
    }
    if (stat(path.GetText(), &st) == 0) {
        out = path;
        return true;
    }
    return ResolveMissingDiskPath(path, out);
}

void ForgetListingOfFolderOf(const CStr& path) { CFolderListingCache::GetInstance().Forget(DiskFolderOf(path).GetText()); }

bool StatResolvedDiskPath(const char* path, CStr& resolved, struct stat& st)
{
    const CStr normalized = NormalizedDiskPath(path);
    if (normalized.IsEmpty())
        return false;
    if (stat(normalized.GetText(), &st) == 0) {
        resolved = normalized;
        return true;
    }
    return ResolveMissingDiskPath(normalized, resolved, &st);
}

bool PlatformResolvePath(const char* path, CStr& resolved) { return ResolveDiskPath(NormalizedDiskPath(path), resolved); }

bool PlatformKnowsPathMissing(const char* folder, const char* name, const char* otherFolder)
{
    if (!CFolderListingCache::GetInstance().KnowsMissing(folder, name, otherFolder))
        return false;
    // The opens this answer spares are missed opens all the same to a watcher.
    // They are told of as missing, as the listings found them.
    if (IsFileOpenWatched()) {
        char path[kJoinedPathSize];
        unsigned length = 0;
        const size_t nameLength = std::strlen(name);
        for (const char* from : {folder, otherFolder})
            if (from && JoinAbsolute(from, name, nameLength, path, length))
                NoteFileMissed(path);
    }
    return true;
}

void PlatformForgetFolderListings() { CFolderListingCache::GetInstance().ForgetAll(); }

uint64_t PlatformGetFolderScanCount() { return CFolderListingCache::GetInstance().GetScanCount(); }
