#include "host/HostWindow.h"

#if ZM_HOST_HAS_SDL

#include "host/HostBuffer.h"
#include "host/KeyMessages.h"
#include "host/WindowsMessages.h"

#include <SDL.h>

#include <algorithm>

namespace {

constexpr uint64_t kFramesPerSecond = 60;

class CSdlWindow final : public CHostWindow
{
public:
    CSdlWindow() = default;
    ~CSdlWindow() override;
    CSdlWindow(const CSdlWindow&) = delete;
    CSdlWindow& operator=(const CSdlWindow&) = delete;

    bool Create(int32_t width, int32_t height, const std::string& title, std::string* error);

    void* Handle() override { return m_pWindow; }
    void TakeMessages(std::vector<CHostMessage>& messages) override;
    void ShowSystemPointer(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
    void Show(const CHostBuffer& buffer, std::span<const ZMIntRect> rects) override;
    void WaitForNextFrame() override;

private:
    // MK_ flags of the buttons down and the Shift and Ctrl keys.
    uint32_t MouseKeys() const;
    void AddButton(const SDL_MouseButtonEvent& event, std::vector<CHostMessage>& messages);
    // Moves the messages of this frame to `messages`, up to a release of a button that
    // went down in this frame: the library reads the buttons once a frame, so such a
    // click would be lost. The release and what follows it wait for the next frame.
    void HandOver(std::vector<CHostMessage>& arrived, std::vector<CHostMessage>& messages);

    SDL_Window* m_pWindow = nullptr;
    SDL_Renderer* m_pRenderer = nullptr;
    SDL_Texture* m_pTexture = nullptr;
    bool m_VideoStarted = false;
    std::vector<uint32_t> m_Staging;
    uint32_t m_Buttons = 0; // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON
    uint32_t m_Pointer = 0; // the last pointer position as a message's lParam
    uint64_t m_NextFrame = 0;
    std::vector<CHostMessage> m_Held; // for the next frame, in their order
    // The window lost its picture (shown, exposed, resized): present even without
    // rectangles.
    bool m_Exposed = true;
};

CSdlWindow::~CSdlWindow()
{
    if (m_pTexture)
        SDL_DestroyTexture(m_pTexture);
    if (m_pRenderer)
        SDL_DestroyRenderer(m_pRenderer);
    if (m_pWindow)
        SDL_DestroyWindow(m_pWindow);
    if (m_VideoStarted)
        SDL_Quit();
}

bool CSdlWindow::Create(int32_t width, int32_t height, const std::string& title, std::string* error)
{
    // A click that focuses the window is a click, as on Windows; without this SDL drops
    // a click read within 10 ms of the focus event, e.g. both queued while a session loads.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    m_VideoStarted = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (m_VideoStarted)
        m_pWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_SHOWN);
    if (m_pWindow) {
        m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, 0);
        if (!m_pRenderer)
            m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, SDL_RENDERER_SOFTWARE);
    }
    if (m_pRenderer)
        m_pTexture = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!m_pTexture) {
        *error = SDL_GetError();
        return false;
    }
    SDL_StartTextInput();
    return true;
}

uint32_t CSdlWindow::MouseKeys() const
{
    const SDL_Keymod modifiers = SDL_GetModState();
    return m_Buttons | ((modifiers & KMOD_SHIFT) ? win::MK_SHIFT : 0u) | ((modifiers & KMOD_CTRL) ? win::MK_CONTROL : 0u);
}

void CSdlWindow::AddButton(const SDL_MouseButtonEvent& event, std::vector<CHostMessage>& messages)
{
    // Down, up and double-click messages of one button follow each other in that order.
    uint32_t first = 0;
    uint32_t flag = 0;
    switch (event.button) {
    case SDL_BUTTON_LEFT:
        first = WM_LBUTTONDOWN;
        flag = win::MK_LBUTTON;
        break;
    case SDL_BUTTON_RIGHT:
        first = WM_RBUTTONDOWN;
        flag = win::MK_RBUTTON;
        break;
    case SDL_BUTTON_MIDDLE:
        first = WM_MBUTTONDOWN;
        flag = win::MK_MBUTTON;
        break;
    default:
        return;
    }
    m_Pointer = win::MakePointLParam(event.x, event.y);
    const bool down = event.state == SDL_PRESSED;
    if (down) {
        m_Buttons |= flag;
        messages.push_back({WM_SETCURSOR, 0, HTCLIENT | (first << 16)});
    }
    else {
        m_Buttons &= ~flag;
    }
    // Every second click of a quick run is a double click, as in a window that asks
    // for double clicks.
    const uint32_t message = !down ? first + 1 : (event.clicks % 2 == 0 ? first + 2 : first);
    messages.push_back({message, MouseKeys(), m_Pointer});
}

void CSdlWindow::HandOver(std::vector<CHostMessage>& arrived, std::vector<CHostMessage>& messages)
{
    uint32_t pressed = 0; // MK_ flags of the buttons that went down in this frame
    for (size_t i = 0; i < arrived.size(); ++i) {
        const uint32_t message = arrived[i].m_Message;
        uint32_t flag = 0;
        if (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) {
            static constexpr uint32_t kFlags[] = {win::MK_LBUTTON, win::MK_RBUTTON, win::MK_MBUTTON};
            flag = kFlags[(message - WM_LBUTTONDOWN) / 3];
        }
        const bool up = flag != 0 && (message - WM_LBUTTONDOWN) % 3 == 1;
        if (up && (pressed & flag)) {
            m_Held.assign(arrived.begin() + std::ptrdiff_t(i), arrived.end());
            return;
        }
        if (flag != 0 && !up)
            pressed |= flag;
        messages.push_back(arrived[i]);
    }
}

void CSdlWindow::TakeMessages(std::vector<CHostMessage>& messages)
{
    std::vector<CHostMessage> arrived;
    arrived.swap(m_Held);
    bool closeSent = std::any_of(arrived.begin(), arrived.end(),
                                 [](const CHostMessage& message) { return message.m_Message == WM_CLOSE; });
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_MOUSEMOTION:
            m_Pointer = win::MakePointLParam(event.motion.x, event.motion.y);
            arrived.push_back({WM_SETCURSOR, 0, HTCLIENT | (WM_MOUSEMOVE << 16)});
            arrived.push_back({WM_MOUSEMOVE, MouseKeys(), m_Pointer});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            AddButton(event.button, arrived);
            break;
        case SDL_MOUSEWHEEL: {
            const int32_t notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            const uint32_t delta = uint32_t(notches * win::WHEEL_DELTA) & 0xFFFF;
            arrived.push_back({win::WM_MOUSEWHEEL, (delta << 16) | MouseKeys(), m_Pointer});
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keymod modifiers = SDL_Keymod(event.key.keysym.mod);
            AppendKeyMessages(int(event.key.keysym.scancode), event.type == SDL_KEYDOWN, event.key.repeat != 0,
                              {(modifiers & KMOD_CTRL) != 0, (modifiers & KMOD_ALT) != 0}, arrived);
            break;
        }
        case SDL_TEXTINPUT: {
            const SDL_Keymod modifiers = SDL_GetModState();
            AppendTextMessages(event.text.text, {(modifiers & KMOD_CTRL) != 0, (modifiers & KMOD_ALT) != 0}, arrived);
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESTORED)
                m_Exposed = true;
            [[fallthrough]];
        case SDL_QUIT:
            // A closed window brings both a window event and a quit event.
            if ((event.type == SDL_QUIT || event.window.event == SDL_WINDOWEVENT_CLOSE) && !closeSent) {
                arrived.push_back({WM_CLOSE, 0, 0});
                closeSent = true;
            }
            break;
        default:
            break;
        }
    }
    HandOver(arrived, messages);
}

// Only the reported rectangles reach the texture; a frame that reports none is not
// presented at all, the window keeps its last picture.
void CSdlWindow::Show(const CHostBuffer& buffer, std::span<const ZMIntRect> rects)
{
    if (rects.empty() && !m_Exposed)
        return;
    m_Exposed = false;
    for (const ZMIntRect& rect : rects) {
        const ZMIntRect clipped = buffer.Clip(rect);
        const int32_t width = clipped.Right - clipped.Left;
        const int32_t height = clipped.Bottom - clipped.Top;
        if (width == 0 || height == 0)
            continue;
        m_Staging.resize(size_t(width) * size_t(height));
        buffer.CopyRgb(clipped, m_Staging.data(), width);
        const SDL_Rect area = {clipped.Left, clipped.Top, width, height};
        SDL_UpdateTexture(m_pTexture, &area, m_Staging.data(), width * 4);
    }
    SDL_RenderCopy(m_pRenderer, m_pTexture, nullptr, nullptr);
    SDL_RenderPresent(m_pRenderer);
}

void CSdlWindow::WaitForNextFrame()
{
    const uint64_t period = SDL_GetPerformanceFrequency() / kFramesPerSecond;
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now < m_NextFrame)
        SDL_Delay(uint32_t((m_NextFrame - now) * 1000 / SDL_GetPerformanceFrequency()));
    m_NextFrame = std::max(now, m_NextFrame) + period;
}

} // namespace

bool CHostWindow::IsAvailable() { return true; }

std::unique_ptr<CHostWindow> CHostWindow::Open(int32_t width, int32_t height, const std::string& title,
                                               std::string* error)
{
    auto window = std::make_unique<CSdlWindow>();
    if (!window->Create(width, height, title, error))
        return nullptr;
    return window;
}

#else

bool CHostWindow::IsAvailable() { return false; }

std::unique_ptr<CHostWindow> CHostWindow::Open(int32_t, int32_t, const std::string&, std::string* error)
{
    *error = "this zm-host was built without SDL2, so it has no window";
    return nullptr;
}

#endif
