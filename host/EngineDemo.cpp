// Exercises the engine's foundation: strings on pooled memory, arrays, formatting,
// paths and the wide-text notation. Prints what it built.
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"

#include <cstdio>

// Only the notation round trip decides the exit status; the other sections just print their values
// for a reader to judge.
int main()
{
    CStr path;
    path.SetItemPath("Resources", "Skins/Blue", "Properties", ".txt");
    std::printf("item path:       %s\n", path.GetText());

    CStr folder, name;
    CStr::SplitPath(path, &folder, &name);
    std::printf("split:           %s | %s\n", folder.GetText(), name.GetText());

    CStr message("Level %d of %d");
    message.FormatIntPlaceholder(5);
    std::printf("placeholder:     %s\n", message.GetText());

    CStr line;
    // By printf rules this gives "price=7 (19.95)", 15 characters, to set beside the printed
    // capacity.
    line.Format("%s=%d (%.2f)", "price", 7, 19.95);
    std::printf("formatted:       %s (capacity %u)\n", line.GetText(), line.GetCapacity());

    // U+25B2 does not fit in one byte, so this caption needs wide text. With the three characters
    // of " Up" it comes to 4 units.
    CStr caption(u'\u25B2', 1);
    caption.Append(" Up", 3);
    const CStr stored = caption.ToNarrowText();
    // Decoding works in place, so it is done on a copy and the narrow form stays available for
    // printing.
    CStr decoded(stored);
    decoded.DecodeNarrowText();
    std::printf("notation:        %s -> %u units, wide %d, round trip %s\n", stored.GetText(), decoded.GetLength(),
                decoded.IsWide() ? 1 : 0, decoded.Compare(caption) == 0 ? "ok" : "FAILED");

    CGrowArray<CStr> names;
    for (int i = 0; i < 25; ++i) {
        CStr n;
        n.Format("Item%02d", i);
        names.Add(n);
    }
    // Of the 25 names, "Item00" to "Item24", 24 remain after this.
    names.RemoveAt(0);
    std::printf("array:           %u names, capacity %u, first %s\n", names.GetCount(), names.GetCapacity(),
                names[0].GetText());

    // The pool is asked while the strings above are still alive, so blocks they hold in this class
    // are counted as in use.
    const auto& strings = CSmallBlockPool::GetInstance().GetClass(CSmallBlockPool::ClassIndexForSize(16));
    std::printf("pool:            %s, 16-byte class has %u of %u blocks in use\n",
                CSmallBlockPool::UsesHeapOnly() ? "heap only" : "pooled", strings.GetBlocksInUse(),
                strings.GetTotalBlocks());
    return decoded.Compare(caption) == 0 ? 0 : 1;
}
