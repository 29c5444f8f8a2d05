/*
 * Turns script text into a list of messages sorted by frame and answers questions about a frame by
 * binary search in that list. Each line is split into words and given to a reader made for it,
 * which appends its messages to a list shared by the whole parse. That list is sorted and moved
 * into the script only after the last line has been accepted, because the searches depend on the
 * order.
 */
#include "host/MessageScript.h"

#include "host/WindowsMessages.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

struct CToken
{
    std::string m_Text;
    size_t m_End = 0; // offset in the line just past the token
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The blank-separated words of a line, up to a word that starts a comment.
std::vector<CToken> SplitLine(const std::string& line)
{
    std::vector<CToken> tokens;
    size_t at = 0;
    for (;;) {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        // A '#' ends a word even without a blank before it: "5 WM_CHAR#x" gives the words "5" and
        // "WM_CHAR".
        if (at == line.size() || line[at] == '#')
            return tokens;
        const size_t start = at;
        while (at < line.size() && !IsBlank(line[at]) && line[at] != '#')
            ++at;
        tokens.push_back({line.substr(start, at - start), at});
    }
}

// A decimal or 0x hexadecimal integer, with an optional minus sign, within [low, high].
bool ParseNumber(const std::string& text, long long low, long long high, long long* value)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    // A bare "0x" is too short to count as hexadecimal; it is then read as decimal 0 and refused
    // because of the "x" left over.
    const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    // strtoull would itself skip blanks and take a sign, so the first character must be a digit.
    // This refuses "--5" and "0x-5".
    if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[hex ? 2 : 0])))
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(digits.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    // The bound of 2^32 keeps the conversion to a signed value and the negation below from
    // overflowing; the caller's own range is applied after that.
    if (*end != 0 || errno == ERANGE || magnitude > (1ull << 32))
        return false;
    const long long parsed = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

bool ParseParameter(const std::string& text, uint32_t* value)
{
    long long parsed = 0;
    // The range joins those of signed and unsigned 32-bit numbers, so -1 and 4294967295 both give
    // 0xFFFFFFFF.
    if (!ParseNumber(text, INT32_MIN, UINT32_MAX, &parsed))
        return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
}

// Reads one line. Read sets m_Frame before anything is added, so all messages of the line carry
// its frame number.
class CLineReader
{
public:
    CLineReader(int lineNumber, std::vector<CScriptMessage>* messages)
        : m_LineNumber(lineNumber), m_pMessages(messages)
    {
    }

    bool Read(const std::string& line, std::string* error);

private:
    bool Fail(const std::string& what, std::string* error) const
    {
        *error = "line " + std::to_string(m_LineNumber) + ": " + what;
        return false;
    }
    void Add(uint32_t message, uint32_t wParam, uint32_t lParam)
    {
        m_pMessages->push_back({m_Frame, {message, wParam, lParam}});
    }

    int m_LineNumber;
    std::vector<CScriptMessage>* m_pMessages;
    int32_t m_Frame = 0;
};

bool CLineReader::Read(const std::string& line, std::string* error)
{
    const std::vector<CToken> tokens = SplitLine(line);
    if (tokens.empty())
        return true;
    long long frame = 0;
    if (!ParseNumber(tokens[0].m_Text, 1, CMessageScript::kMaxFrame, &frame))
        return Fail("the frame number \"" + tokens[0].m_Text + "\" is not a number from 1 to " +
                        std::to_string(CMessageScript::kMaxFrame),
                    error);
    m_Frame = static_cast<int32_t>(frame);
    if (tokens.size() < 2)
        return Fail("a message is missing after the frame number", error);
    const std::string& command = tokens[1].m_Text;

    if (command == "type") {
        // The text starts after the one blank that follows the word.
        const size_t start = tokens[1].m_End + 1;
        // Taken from the raw line and not from the words, so a '#' and repeated blanks inside the
        // text survive. With two blanks after "type", the second is typed.
        std::string text = start < line.size() ? line.substr(start) : std::string();
        // Lines are split at the line feed only, so a script with CR LF line ends still has the
        // carriage return here.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty())
            return Fail("\"type\" needs the text to type", error);
        // The cast stops sign extension: byte 0xE9 must give wParam 0xE9, not 0xFFFFFFE9.
        for (const char c : text)
            Add(WM_CHAR, static_cast<unsigned char>(c), 1);
        return true;
    }
    if (command == "click") {
        long long x = 0;
        long long y = 0;
        if (tokens.size() != 4 || !ParseNumber(tokens[2].m_Text, INT16_MIN, UINT16_MAX, &x) ||
            !ParseNumber(tokens[3].m_Text, INT16_MIN, UINT16_MAX, &y))
            return Fail("\"click\" needs a position X Y of 16-bit numbers", error);
        const uint32_t point = win::MakePointLParam(static_cast<int32_t>(x), static_cast<int32_t>(y));
        Add(WM_MOUSEMOVE, 0, point);
        Add(WM_LBUTTONDOWN, win::MK_LBUTTON, point);
        Add(WM_LBUTTONUP, 0, point);
        return true;
    }

    uint32_t message = 0;
    // Names are tried first, then numbers, so a message without a known name can still be sent by
    // its value.
    if (!win::MessageNumber(command, &message) && !ParseParameter(command, &message))
        return Fail("unknown message \"" + command + "\"", error);
    if (tokens.size() > 4)
        return Fail("more than a wParam and an lParam after the message", error);
    uint32_t parameters[2] = {0, 0};
    for (size_t i = 2; i < tokens.size(); ++i) {
        if (!ParseParameter(tokens[i].m_Text, &parameters[i - 2]))
            return Fail("\"" + tokens[i].m_Text + "\" is not a 32-bit number", error);
    }
    Add(message, parameters[0], parameters[1]);
    return true;
}

} // namespace

bool CMessageScript::Parse(const std::string& text, std::string* error)
{
    // Cleared before reading, so a failed parse leaves an empty script and not the previous one.
    m_Messages.clear();
    std::vector<CScriptMessage> messages;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        CLineReader reader(number, &messages);
        if (!reader.Read(line, error))
            return false;
    }
    // The sort must be stable: the move, press and release of a click share one frame and have to
    // keep their order.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const CScriptMessage& a, const CScriptMessage& b) { return a.m_Frame < b.m_Frame; });
    m_Messages = std::move(messages);
    return true;
}

bool CMessageScript::Load(const std::string& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (!file || !(text << file.rdbuf())) {
        m_Messages.clear();
        *error = "cannot read the script " + path;
        return false;
    }
    if (!Parse(text.str(), error)) {
        *error = path + ", " + *error;
        return false;
    }
    return true;
}

std::vector<CScriptMessage>::const_iterator CMessageScript::FirstOfFrame(int32_t frame) const
{
    return std::lower_bound(m_Messages.begin(), m_Messages.end(), frame,
                            [](const CScriptMessage& message, int32_t value) { return message.m_Frame < value; });
}

std::span<const CScriptMessage> CMessageScript::MessagesOfFrame(int32_t frame) const
{
    // The range runs up to the first message of the next frame. With messages at frames 1, 1 and
    // 3, frame 1 gives the first two, and frame 2 gives an empty span because both ends point at
    // the third.
    return {FirstOfFrame(frame), FirstOfFrame(frame + 1)};
}

size_t CMessageScript::CountAfterFrame(int32_t frame) const { return size_t(m_Messages.end() - FirstOfFrame(frame + 1)); }
