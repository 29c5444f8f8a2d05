#pragma once

#include "windows/WindowPainter.h"

// The painters of the classic theme: bevels over the window textures.
class CClassicButtonPainter : public CButtonPainter
{
public:
    using CButtonPainter::CButtonPainter;

    // The texture continued from the parent (shifted one pixel while pressed), the
    // pictures, the caption and a raised or sunken bevel.
    void Draw(CFrameInterface* frame) override;
    // Fits the caption (or "XXX") on one line.
    void Measure() override;
};

class CClassicTextPainter : public CTextPainter
{
public:
    using CTextPainter::CTextPainter;
};

class CClassicFramePainter : public CFramePainter
{
public:
    using CFramePainter::CFramePainter;

    // The window texture, a raised bevel, and for a caption its title bar.
    void Draw(CFrameInterface* frame) override;
};
