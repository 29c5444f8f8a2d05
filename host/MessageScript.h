#pragma once

// A script of window messages that zm-host hands the library frame by frame. It is a
// text file with one entry a line:
//
//   FRAME MESSAGE [WPARAM [LPARAM]]
//       one message, sent before frame FRAME is drawn (frames count from 1). MESSAGE
//       is a name as in host/WindowsMessages.h (WM_MOUSEMOVE, WM_KEYDOWN, ...; case is
//       ignored) or a number; WPARAM and LPARAM are decimal or 0x hexadecimal 32-bit
//       values (a minus sign gives the two's complement), 0 when left out.
//   FRAME click X Y
//       a left click at client position X, Y: WM_MOUSEMOVE, WM_LBUTTONDOWN with
//       MK_LBUTTON, WM_LBUTTONUP, each with the position in its lParam.
//   FRAME type TEXT
//       one WM_CHAR (lParam 1) for each byte of TEXT, which is the rest of the line
//       after the blank that follows "type".
//
// "#" starts a comment that runs to the end of the line, except inside the text of
// "type"; blank lines are skipped. Entries may come in any order of frames; those of
// one frame are sent in the order they are written.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct CHostMessage
{
    uint32_t m_Message = 0;
    uint32_t m_WParam = 0;
    uint32_t m_LParam = 0;

    bool operator==(const CHostMessage&) const = default;
};

struct CScriptMessage
{
    int32_t m_Frame = 0;
    CHostMessage m_Message;

    bool operator==(const CScriptMessage&) const = default;
};

class CMessageScript
{
public:
    // The highest frame number a script may name.
    static constexpr int32_t kMaxFrame = 10'000'000;

    // Reads a script's text; on a fault, false with an error naming the line, and the
    // script stays empty.
    bool Parse(const std::string& text, std::string* error);
    // Reads a script file.
    bool Load(const std::string& path, std::string* error);

    // The messages of one frame, in the order the script gives them.
    std::span<const CScriptMessage> MessagesOfFrame(int32_t frame) const;
    // How many messages belong to frames after this one.
    size_t CountAfterFrame(int32_t frame) const;
    bool IsEmpty() const { return m_Messages.empty(); }

private:
    // The first message of the frame or of a later one.
    std::vector<CScriptMessage>::const_iterator FirstOfFrame(int32_t frame) const;

    std::vector<CScriptMessage> m_Messages; // ordered by frame, stable within a frame
};
